#pragma once
// Small pictures for the effect tests.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "kit/picture.h"
#include "support/pixels.h"

// A 24-bit picture whose every pixel has its own colour, worked out from its position.
inline RGBQUAD PatternColour(long x, long y) {
    return RGBQUAD{uint8_t(x * 7 + y * 3), uint8_t(x * 13 + y * 29), uint8_t(x * 5 + y * 17 + 40), 0};
}

inline CPicture PatternPicture(uint32_t width, uint32_t height) {
    return MakeColourPicture(width, height, PatternColour);
}

constexpr RGBQUAD kBlack{};
