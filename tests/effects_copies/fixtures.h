#pragma once
// Small pictures for the effect tests.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "kit/picture.h"

// A 24-bit picture whose every pixel has its own colour, worked out from its position.
inline RGBQUAD PatternColour(long x, long y) {
    return RGBQUAD{uint8_t(x * 7 + y * 3), uint8_t(x * 13 + y * 29), uint8_t(x * 5 + y * 17 + 40), 0};
}

inline CPicture PatternPicture(uint32_t width, uint32_t height) {
    CPicture picture(width, height, 24);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, PatternColour(x, y));
    return picture;
}

inline CPicture FilledPicture(uint32_t width, uint32_t height, RGBQUAD colour) {
    CPicture picture(width, height, 24);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, colour);
    return picture;
}

inline RGBQUAD Bgr(uint8_t red, uint8_t green, uint8_t blue) { return RGBQUAD{blue, green, red, 0}; }
constexpr RGBQUAD kBlack{};

// Pixel colour without the alpha byte.
inline RGBQUAD At(const CPicture& picture, long x, long y) { return picture.GetPixelColor(x, y, false); }

inline bool SamePixels(const CPicture& a, const CPicture& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        for (uint32_t x = 0; x < a.GetWidth(); ++x)
            if (!(At(a, x, y) == At(b, x, y))) return false;
    return true;
}

inline std::ostream& operator<<(std::ostream& out, const RGBQUAD& c) {
    return out << "(r " << int(c.rgbRed) << ", g " << int(c.rgbGreen) << ", b " << int(c.rgbBlue) << ")";
}
