#pragma once
// The desktop's top-level windows as the capture dialog offers them. The X11 implementation lives in
// window_list_x11.cpp; without an X11 display there is no list and capture is not available.
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

struct SCaptureWindow {
    uint32_t id = 0;  // 0 stands for the whole desktop
    QString title;
};

// At most this many windows are collected, and titles are cut to this length.
inline constexpr int kMaxCaptureWindows = 254;
inline constexpr int kMaxCaptureTitle = 259;
// A window's inside must be wider and taller than this to be offered.
inline constexpr int kMinCaptureSide = 4;

// True when the program runs on an X11 display.
bool CanListWindows();
// The visible, not minimised, titled top-level windows, topmost first; desktop backgrounds and panels
// are left out.
std::vector<SCaptureWindow> ListCaptureWindows();
// The window's inside in screen coordinates; an empty rectangle when it is gone, unmapped or minimised.
QRect CaptureWindowRect(uint32_t id);
// Puts the window above its siblings without moving or sizing it.
void RaiseCaptureWindow(uint32_t id);
