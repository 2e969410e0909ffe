#pragma once
// The background texture (template 169): a texture picture mixed into the picture.
#include "dialogs/effect_dialog.h"

class CTextureDialog : public CEffectDialog {
    Q_OBJECT
public:
    CTextureDialog(CPictureDocument& doc, QWidget* parent);
};
