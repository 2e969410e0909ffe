#pragma once
// The mirror image (template 173): mirrored copies of the picture to the right and below.
#include "dialogs/effect_dialog.h"

class QCheckBox;

class CMirrorDialog : public CEffectDialog {
    Q_OBJECT
public:
    CMirrorDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    QCheckBox* HorizontalBox() const { return m_horizontal_box; }
    QCheckBox* VerticalBox() const { return m_vertical_box; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    int m_horizontal = 0;
    int m_vertical = 0;
    QCheckBox* m_horizontal_box;
    QCheckBox* m_vertical_box;
};
