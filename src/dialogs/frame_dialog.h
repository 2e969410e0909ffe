#pragma once
// The solid frame and the drop shadow share one dialog (template 164) in two modes: the shadow mode
// names its colour and thickness after the shadow and offers "Draw Border Around Image" in the place
// where the frame offers "Rounded Corners".
#include "dialogs/effect_dialog.h"

class CFrameDialog : public CEffectDialog {
    Q_OBJECT
public:
    CFrameDialog(CPictureDocument& doc, QWidget* parent);

protected:
    enum class Mode { Frame, Shadow };
    CFrameDialog(CPictureDocument& doc, QWidget* parent, Mode mode);
};

class CDropShadowDialog : public CFrameDialog {
    Q_OBJECT
public:
    CDropShadowDialog(CPictureDocument& doc, QWidget* parent);
};
