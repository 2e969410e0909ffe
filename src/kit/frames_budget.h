#pragma once
// How much one read of every frame of a multi-frame file may take.
#include <cstdint>
#include <string>

#include "kit/picture.h"

// Reading every frame of a file may take at most this many pixels in all, frames x the first
// frame's size (each frame of a GIF is as large as its screen, however little it draws).
constexpr uint64_t kMaxAllFramesPixels = 4 * kMaxPixels;

// Whether reading all GetNumFrames() frames of the file whose first frame is first stays within
// kMaxAllFramesPixels; when not, error says so.
bool AllFramesFit(const CPicture& first, std::string& error);
