#pragma once
// The 3D border's dialog (template 166): the bevel's size and colour, or a bevel of the picture's
// own edges ("Transparent Border").
#include "dialogs/effect_dialog.h"

class CColorButton;
class CSpinEdit;
class QCheckBox;

class C3DBorderDialog : public CEffectDialog {
    Q_OBJECT
public:
    C3DBorderDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    QCheckBox* TransparentBox() const { return m_transparent_box; }
    CSpinEdit* SizeEdit() const { return m_size_edit; }
    CColorButton* BorderButton() const { return m_border; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    int m_transparent = 0;
    int m_size = 0;

    QCheckBox* m_transparent_box;
    CSpinEdit* m_size_edit;
    CColorButton* m_border;
};
