#pragma once
// The text frame (template 171): a line of text written onto the picture itself at one of nine
// places, in a font and colour from the font dialog. Only the font's height is remembered; the face
// and style chosen last while the dialog is open.
#include "dialogs/effect_dialog.h"

class CTextFrameDialog : public CEffectDialog {
    Q_OBJECT
public:
    CTextFrameDialog(CPictureDocument& doc, QWidget* parent);
};
