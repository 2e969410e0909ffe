#pragma once
// The rotated copies (template 175): copies turned by a growing angle. The background colour's
// button is hidden: the remembered colour passes through unchanged.
#include "dialogs/effect_dialog.h"

class CColorButton;
class CSpinEdit;

class CRotateCopiesDialog : public CEffectDialog {
    Q_OBJECT
public:
    CRotateCopiesDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    CSpinEdit* CopiesEdit() const { return m_copies_edit; }
    CSpinEdit* AngleEdit() const { return m_angle_edit; }
    CColorButton* BackgroundButton() const { return m_background; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    int m_angle = 0;
    int m_copies = 0;
    CSpinEdit* m_copies_edit;
    CSpinEdit* m_angle_edit;
    CColorButton* m_background;
};
