#include "platform/keyboard_locks.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
// After Qt: the X11 headers define macros that clash with Qt's names.
#include <X11/XKBlib.h>

SKeyboardLocks ReadKeyboardLocks() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return {};
    // The indicators by name: their numbers differ between keyboard maps.
    const auto lit = [display](const char* name) {
        const Atom atom = XInternAtom(display, name, True);
        Bool on = False;
        return atom != None && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
    };
    return {lit("Caps Lock"), lit("Num Lock"), lit("Scroll Lock")};
}
#else
SKeyboardLocks ReadKeyboardLocks() { return {}; }
#endif
