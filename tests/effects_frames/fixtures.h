#pragma once
// Small pictures and pixel checks shared by the frame-effect tests.
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "effects/frames.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "support/pixels.h"
#include "test_support.h"

// Every pixel different from its neighbours, so that a shifted or mirrored copy shows.
inline RGBQUAD PatternColour(long x, long y) {
    return Rgb(static_cast<uint8_t>(x * 37 + y * 3), static_cast<uint8_t>(y * 29 + 7),
               static_cast<uint8_t>(x * 11 + y * 17));
}

inline CPicture PatternPicture(uint32_t width, uint32_t height) {
    return MakeColourPicture(width, height, PatternColour);
}

// Writes a picture as a lossless file for an effect to read.
inline std::string WritePicture(const CTempFolder& folder, const std::string& name, CPicture picture) {
    const std::string path = folder / name;
    EXPECT_TRUE(SavePicture(picture, path, FORMAT_PNG)) << picture.GetLastError();
    return path;
}
