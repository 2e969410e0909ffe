#pragma once
// The program's shaded push button: a glossy coloured ball at the left of the caption, over a soft
// vertical shade. Dialogs use the same four balls for the same roles everywhere.
#include <QIcon>
#include <QPushButton>

enum class ButtonIcon : int {
    Cancel = 154,   // red ball
    Ok = 155,       // green ball: OK or the dialog's action
    Font = 156,     // blue ball
    Preview = 157,  // grey ball
};

// The 16 x 16 ball of that icon id.
QIcon ImageButtonIcon(ButtonIcon icon);

class CImageButton : public QPushButton {
    Q_OBJECT
public:
    CImageButton(ButtonIcon icon, const QString& text, QWidget* parent = nullptr);
};
