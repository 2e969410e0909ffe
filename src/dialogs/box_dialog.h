#pragma once
// The indented box's dialog (template 167): the four bars' distances from the edges (-1 for no bar),
// their size, colour and opacity.
#include "dialogs/effect_dialog.h"

class CColorButton;
class CSpinEdit;

class CBoxDialog : public CEffectDialog {
    Q_OBJECT
public:
    CBoxDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    CSpinEdit* TopEdit() const { return m_top_edit; }
    CSpinEdit* BottomEdit() const { return m_bottom_edit; }
    CSpinEdit* LeftEdit() const { return m_left_edit; }
    CSpinEdit* RightEdit() const { return m_right_edit; }
    CSpinEdit* SizeEdit() const { return m_size_edit; }
    CSpinEdit* OpacityEdit() const { return m_opacity_edit; }
    CColorButton* BorderButton() const { return m_border; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    int m_size = 0;
    int m_opacity = 0;
    int m_top = 0;
    int m_left = 0;
    int m_bottom = 0;
    int m_right = 0;

    CSpinEdit* m_top_edit;
    CSpinEdit* m_bottom_edit;
    CSpinEdit* m_left_edit;
    CSpinEdit* m_right_edit;
    CSpinEdit* m_size_edit;
    CColorButton* m_border;
    CSpinEdit* m_opacity_edit;
};
