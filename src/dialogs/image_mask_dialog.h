#pragma once
// The image mask (template 170): a mask picture cuts the picture, and the rest shows a background
// picture or colour.
#include "dialogs/effect_dialog.h"

class CColorButton;
class CImagePicker;
class QCheckBox;

class CImageMaskDialog : public CEffectDialog {
    Q_OBJECT
public:
    CImageMaskDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    CImagePicker* MaskPicker() const { return m_mask_picker; }
    CImagePicker* BackgroundPicker() const { return m_background_picker; }
    QCheckBox* UseBackgroundBox() const { return m_use_background_box; }
    CColorButton* BackgroundButton() const { return m_background; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    int m_use_background = 0;
    CImagePicker* m_mask_picker;
    CImagePicker* m_background_picker;
    QCheckBox* m_use_background_box;
    CColorButton* m_background;
};
