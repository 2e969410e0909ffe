#pragma once
// The rotated copies (template 175): copies turned by a growing angle. The background colour's
// button is hidden: the remembered colour passes through unchanged.
#include "dialogs/effect_dialog.h"

class CRotateCopiesDialog : public CEffectDialog {
    Q_OBJECT
public:
    CRotateCopiesDialog(CPictureDocument& doc, QWidget* parent);
};
