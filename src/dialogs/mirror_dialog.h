#pragma once
// The mirror image (template 173): mirrored copies of the picture to the right and below.
#include "dialogs/effect_dialog.h"

class CMirrorDialog : public CEffectDialog {
    Q_OBJECT
public:
    CMirrorDialog(CPictureDocument& doc, QWidget* parent);
};
