#pragma once
// The split image (template 174): the picture cut into segments spread apart by gaps.
#include "dialogs/effect_dialog.h"

class CSplitDialog : public CEffectDialog {
    Q_OBJECT
public:
    CSplitDialog(CPictureDocument& doc, QWidget* parent);
};
