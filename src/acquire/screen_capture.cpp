/*
 * Reads the visible part of a window, or the desktop, off the screen: clip the rectangle, raise
 * the window, let it repaint, then grab.
 */
#include "acquire/screen_capture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace {
// Time a raised window gets to repaint what was hidden before its pixels are read.
constexpr int kRepaintMs = 200;
}  // namespace

QImage CaptureWindow(uint32_t id) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect desktop = screen->virtualGeometry();
    const QRect part = (id ? CaptureWindowRect(id) : desktop).intersected(desktop);
    if (part.width() < 1 || part.height() < 1) return {};
    if (id) {
        RaiseCaptureWindow(id);
        const QDeadlineTimer repainted(kRepaintMs);
        while (!repainted.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // grabWindow counts from the screen's corner, not the desktop's: with the screen at 1920,0 a
    // part at 2000,50 starts at 80,50.
    const QPoint origin = part.topLeft() - screen->geometry().topLeft();
    return screen->grabWindow(0, origin.x(), origin.y(), part.width(), part.height()).toImage();
}
