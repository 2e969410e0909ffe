#pragma once
// File > New: asks for the new picture's width, height and background colour.
#include <QDialog>
#include <cstdint>

#include "kit/picture.h"

class CColorButton;
class QSpinBox;

struct SNewPicture {
    uint32_t width = 800;
    uint32_t height = 600;
    COLORREF background = RGB(255, 255, 255);
};

class CNewPictureDialog : public QDialog {
    Q_OBJECT
public:
    CNewPictureDialog(const SNewPicture& initial, QWidget* parent);
    SNewPicture Choice() const;

private:
    QSpinBox* m_width;
    QSpinBox* m_height;
    CColorButton* m_background;
};

// What the dialog opens with: the size of the picture on the clipboard, if there is one, else
// 800 x 600; white.
SNewPicture SuggestedNewPicture();
