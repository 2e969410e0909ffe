#pragma once
// The background texture (template 169): a texture picture mixed into the picture.
#include "dialogs/effect_dialog.h"

class CImagePicker;
class CSpinEdit;

class CTextureDialog : public CEffectDialog {
    Q_OBJECT
public:
    CTextureDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    CImagePicker* Picker() const { return m_picker; }
    CSpinEdit* OpacityEdit() const { return m_opacity_edit; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    int m_opacity = 0;
    CImagePicker* m_picker;
    CSpinEdit* m_opacity_edit;
};
