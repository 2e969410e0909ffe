#pragma once
// Small pictures and pixel checks shared by the frame-effect tests.
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "effects/frames.h"
#include "kit/picture.h"
#include "test_support.h"

constexpr RGBQUAD Rgb(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

inline void PrintTo(const RGBQUAD& c, std::ostream* os) {
    *os << "(" << int(c.rgbRed) << ", " << int(c.rgbGreen) << ", " << int(c.rgbBlue) << ")";
}

inline CPicture SolidPicture(uint32_t width, uint32_t height, RGBQUAD colour, uint32_t bpp = 24) {
    CPicture picture(width, height, bpp);
    if (bpp <= 8) picture.SetPaletteColor(0, colour);
    else
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, colour);
    return picture;
}

// Every pixel different from its neighbours, so that a shifted or mirrored copy shows.
inline RGBQUAD PatternColour(long x, long y) {
    return Rgb(static_cast<uint8_t>(x * 37 + y * 3), static_cast<uint8_t>(y * 29 + 7),
               static_cast<uint8_t>(x * 11 + y * 17));
}

inline CPicture PatternPicture(uint32_t width, uint32_t height) {
    CPicture picture(width, height, 24);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) picture.SetPixelColor(x, y, PatternColour(x, y));
    return picture;
}

inline RGBQUAD Pixel(const CPicture& picture, long x, long y) { return picture.GetPixelColor(x, y, false); }

inline ::testing::AssertionResult SamePixels(const CPicture& a, const CPicture& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return ::testing::AssertionFailure() << "sizes differ: " << a.GetWidth() << " x " << a.GetHeight() << " and "
                                             << b.GetWidth() << " x " << b.GetHeight();
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        for (uint32_t x = 0; x < a.GetWidth(); ++x)
            if (!(Pixel(a, x, y) == Pixel(b, x, y)))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") differs: " << ::testing::PrintToString(Pixel(a, x, y))
                       << " and " << ::testing::PrintToString(Pixel(b, x, y));
    return ::testing::AssertionSuccess();
}

// Writes a picture as a lossless file for an effect to read.
inline std::string WritePicture(const CTempFolder& folder, const std::string& name, CPicture picture) {
    const std::string path = folder / name;
    EXPECT_TRUE(picture.Save(path, FORMAT_PNG)) << picture.GetLastError();
    return path;
}
