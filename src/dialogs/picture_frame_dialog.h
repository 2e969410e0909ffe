#pragma once
// The picture frame (template 172): the picture is put into a frame picture.
#include "dialogs/effect_dialog.h"

class CImagePicker;

class CPictureFrameDialog : public CEffectDialog {
    Q_OBJECT
public:
    CPictureFrameDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    CImagePicker* Picker() const { return m_picker; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    CImagePicker* m_picker;
};
