#pragma once
// Capturing what the screen shows of a window or of the whole desktop.
#include <QImage>

#include "acquire/window_list.h"

// The screen's pixels in the part of the window that lies on the screen (edges beyond it are cut off) (the whole screen
// for id 0), with the window raised first; a null image when the window is gone or nothing of it is visible.
QImage CaptureWindow(uint32_t id);
