#pragma once
// The indented box's dialog (template 167): the four bars' distances from the edges (-1 for no bar),
// their size, colour and opacity.
#include "dialogs/effect_dialog.h"

class CBoxDialog : public CEffectDialog {
    Q_OBJECT
public:
    CBoxDialog(CPictureDocument& doc, QWidget* parent);
};
