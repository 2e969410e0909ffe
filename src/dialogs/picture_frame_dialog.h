#pragma once
// The picture frame (template 172): the picture is put into a frame picture.
#include "dialogs/effect_dialog.h"

class CPictureFrameDialog : public CEffectDialog {
    Q_OBJECT
public:
    CPictureFrameDialog(CPictureDocument& doc, QWidget* parent);
};
