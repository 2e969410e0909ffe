#pragma once
// The change of a colour (template 176), opened by the pick on the picture with the colour clicked.
// Only the first tolerance shows; the other two stay in the settings as they were.
#include "dialogs/effect_dialog.h"

class CChangeColourDialog : public CEffectDialog {
    Q_OBJECT
public:
    // colourToChange: the colour picked, which the dialog offers in place of the remembered one.
    CChangeColourDialog(CPictureDocument& doc, QWidget* parent, std::optional<COLORREF> colourToChange);
};

// Opens the dialog on the document with the colour picked; true when it was applied. Nothing opens
// when the document cannot run an effect now.
bool OpenChangeColourDialog(CPictureDocument& doc, std::optional<COLORREF> colourToChange, QWidget* parent);
