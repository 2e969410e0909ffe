#pragma once
// The 3D border's dialog (template 166): the bevel's size and colour, or a bevel of the picture's
// own edges ("Transparent Border").
#include "dialogs/effect_dialog.h"

class C3DBorderDialog : public CEffectDialog {
    Q_OBJECT
public:
    C3DBorderDialog(CPictureDocument& doc, QWidget* parent);
};
