#pragma once
// The image mask (template 170): a mask picture cuts the picture, and the rest shows a background
// picture or colour.
#include "dialogs/effect_dialog.h"

class CImageMaskDialog : public CEffectDialog {
    Q_OBJECT
public:
    CImageMaskDialog(CPictureDocument& doc, QWidget* parent);
};
