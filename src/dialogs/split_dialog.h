#pragma once
// The split image (template 174): the picture cut into segments spread apart by gaps.
#include "dialogs/effect_dialog.h"

class CColorButton;
class CSpinEdit;
class QCheckBox;

class CSplitDialog : public CEffectDialog {
    Q_OBJECT
public:
    CSplitDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    CSpinEdit* HorizontalEdit() const { return m_horizontal_edit; }
    CSpinEdit* VerticalEdit() const { return m_vertical_edit; }
    CSpinEdit* GapEdit() const { return m_gap_edit; }
    QCheckBox* BorderBox() const { return m_border_box; }
    CColorButton* BorderButton() const { return m_border_colour; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    int m_horizontal = 1;
    int m_vertical = 1;
    int m_border = 0;
    int m_gap = 0;
    CSpinEdit* m_horizontal_edit;
    CSpinEdit* m_vertical_edit;
    CSpinEdit* m_gap_edit;
    QCheckBox* m_border_box;
    CColorButton* m_border_colour;
};
