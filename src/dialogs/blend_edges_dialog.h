#pragma once
// The blend edges' dialog (template 168): the band's size, its style and the background it
// dissolves into.
#include "dialogs/effect_dialog.h"

class CBlendEdgesDialog : public CEffectDialog {
    Q_OBJECT
public:
    CBlendEdgesDialog(CPictureDocument& doc, QWidget* parent);
};
