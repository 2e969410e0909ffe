/*
 * Paints a small ball icon in code and puts it on a push button with a shaded style sheet. The
 * constructor hands its icon id to ImageButtonIcon, which gets the base colour from BallColour and
 * draws on a transparent pixmap. The button's shades follow the palette, while the ball colours
 * are fixed.
 */
#include "platform/image_button.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

namespace {

constexpr int kIconSide = 16;

QColor BallColour(ButtonIcon icon) {
    switch (icon) {
    case ButtonIcon::Cancel: return QColor(200, 40, 40);
    case ButtonIcon::Ok: return QColor(40, 160, 60);
    case ButtonIcon::Font: return QColor(50, 90, 200);
    case ButtonIcon::Preview: return QColor(130, 130, 130);
    }
    // Reached only by a value outside the four enumerators, such as one cast from an int.
    return Qt::gray;
}

// The shade runs from a light top to the button colour at the bottom; pressed, or on (a toggle), it
// turns over and darkens.
constexpr const char* kShadedStyle =
    "QPushButton { border: 1px solid palette(mid); border-radius: 3px; padding: 4px 12px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 palette(light), stop:1 palette(button)); }"
    "QPushButton:hover { border-color: palette(highlight); }"
    "QPushButton:pressed, QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 palette(mid), stop:1 palette(light)); border-color: palette(dark); }"
    "QPushButton:default { border-width: 2px; }";

}  // namespace

QIcon ImageButtonIcon(ButtonIcon icon) {
    QPixmap pixmap(kIconSide, kIconSide);
    // A new QPixmap starts with undefined pixels; clearing it keeps the corners around the ball
    // transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = BallColour(icon);
    // A highlight up and to the left makes the ball glossy.
    QRadialGradient gloss(QPointF(5.5, 5.0), 10.0, QPointF(5.0, 4.5));
    gloss.setColorAt(0.0, Qt::white);
    gloss.setColorAt(0.35, colour.lighter(130));
    gloss.setColorAt(1.0, colour.darker(170));
    painter.setBrush(gloss);
    painter.setPen(QPen(colour.darker(200), 0.8));
    // The ellipse runs from 1 to 15 in both directions, so the 0.8 wide outline, reaching 0.4
    // further out, is not cut off at the edge.
    painter.drawEllipse(QRectF(1.0, 1.0, kIconSide - 2.0, kIconSide - 2.0));
    return QIcon(pixmap);
}

CImageButton::CImageButton(ButtonIcon icon, const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setIcon(ImageButtonIcon(icon));
    setIconSize(QSize(kIconSide, kIconSide));
    setStyleSheet(kShadedStyle);
}
