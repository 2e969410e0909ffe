#pragma once
// The change of a colour (template 176), opened by the pick on the picture with the colour clicked.
// Only the first tolerance shows; the other two carry their remembered values through.
#include "dialogs/effect_dialog.h"

class CColorButton;
class CSpinEdit;

class CChangeColourDialog : public CEffectDialog {
    Q_OBJECT
public:
    // colourToChange: the colour picked, which the dialog offers in place of the remembered one.
    CChangeColourDialog(CPictureDocument& doc, QWidget* parent, COLORREF colourToChange);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    CColorButton* ColourToChangeButton() const { return m_colour_to_change; }
    CColorButton* NewColourButton() const { return m_new_colour; }
    CSpinEdit* ToleranceEdit() const { return m_tolerance_r_edit; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    int m_tolerance_b = 0;
    int m_tolerance_g = 0;
    int m_tolerance_r = 0;
    COLORREF m_picked;
    CColorButton* m_colour_to_change;
    CColorButton* m_new_colour;
    CSpinEdit* m_tolerance_r_edit;
    CSpinEdit* m_tolerance_g_edit;
    CSpinEdit* m_tolerance_b_edit;
};

// Opens the dialog on the document with the colour picked; true when it was applied. Nothing opens
// when the document cannot run an effect now.
bool OpenChangeColourDialog(CPictureDocument& doc, COLORREF colourToChange, QWidget* parent);
