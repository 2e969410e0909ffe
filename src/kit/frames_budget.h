#pragma once
// How much one read of every frame of a multi-frame file may take.
#include <cstdint>
#include <string>

#include "kit/picture.h"

// Reading every frame of a file may take at most this many pixels in all, frames x the first
// frame's size (each frame of a GIF is as large as its screen, however little it draws): about
// 1.6 GB of colour frames, whatever the limit on one picture is.
constexpr uint64_t kMaxAllFramesPixels = uint64_t{1} << 29;

// Whether reading all GetNumFrames() frames of the file whose first frame is first stays within
// kMaxAllFramesPixels; when not, error says so.
bool AllFramesFit(const CPicture& first, std::string& error);
