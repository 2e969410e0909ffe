#pragma once
// The blend edges' dialog (template 168): the band's size, its style and the background it
// dissolves into.
#include <QRadioButton>
#include <vector>

#include "dialogs/effect_dialog.h"

class CColorButton;
class CImagePicker;
class CSpinEdit;
class QCheckBox;

class CBlendEdgesDialog : public CEffectDialog {
    Q_OBJECT
public:
    CBlendEdgesDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    CSpinEdit* SizeEdit() const { return m_size_edit; }
    // "Fade edge", "Random Pattern", "Jagged Edge".
    QRadioButton* StyleButton(int style) const { return m_style_buttons.at(static_cast<size_t>(style)); }
    QCheckBox* UseBackgroundBox() const { return m_use_background_box; }
    CColorButton* BackgroundButton() const { return m_background; }
    CImagePicker* Picker() const { return m_picker; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;
    bool CanRun() const override { return m_size >= 1; }

private:
    int m_size = 0;
    int m_choice = -1;
    int m_use_background = 0;

    CSpinEdit* m_size_edit;
    std::vector<QRadioButton*> m_style_buttons;
    QCheckBox* m_use_background_box;
    CColorButton* m_background;
    CImagePicker* m_picker;
};
