#pragma once
// Dialog templates give positions and sizes in dialog units: a quarter of the dialog font's average
// character width across, an eighth of its height down. Converting with the font the dialog really
// has keeps a template's layout at any font size and scale factor.
#include <QRect>
#include <QSize>

class QFont;
class QWidget;

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);
    // Units of the dialog's own font.
    explicit CDialogUnits(const QWidget& dialog);

    QRect ToPixels(int x, int y, int width, int height) const;
    QSize ToPixels(int width, int height) const;

private:
    int m_baseWidth;
    int m_baseHeight;
};
