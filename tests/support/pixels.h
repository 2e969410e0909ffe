#pragma once
// Pixel helpers shared by the test programs: making small pictures, reading and comparing pixels,
// and printing colours readably in failure messages.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <utility>

#include <gtest/gtest.h>

#include "kit/picture.h"

constexpr RGBQUAD Rgb(uint8_t red, uint8_t green, uint8_t blue) { return RGBQUAD{blue, green, red, 0}; }

inline void PrintTo(const RGBQUAD& c, std::ostream* os) {
    *os << "(" << int(c.rgbRed) << ", " << int(c.rgbGreen) << ", " << int(c.rgbBlue) << ")";
}

// Pixel colour without the alpha byte.
inline RGBQUAD PixelAt(const CPicture& picture, long x, long y) { return picture.GetPixelColor(x, y, false); }

// A 24-bit picture whose pixel (x, y) is colour(x, y).
inline CPicture MakeColourPicture(uint32_t width, uint32_t height, const std::function<RGBQUAD(long, long)>& colour) {
    CPicture picture(width, height, 24);
    for (long y = 0; y < long(height); ++y)
        for (long x = 0; x < long(width); ++x) picture.SetPixelColor(x, y, colour(x, y));
    return picture;
}

// One colour all over; a palette picture gets it as entry 0, which every pixel starts with.
inline CPicture SolidPicture(uint32_t width, uint32_t height, RGBQUAD colour, uint32_t bpp = 24) {
    if (bpp > 8) return MakeColourPicture(width, height, [colour](long, long) { return colour; });
    CPicture picture(width, height, bpp);
    picture.SetPaletteColor(0, colour);
    return picture;
}

// Same size and, at every pixel, colours that differ by at most tolerance in each channel; with
// alpha also the same alpha (the plane's, else the palette's when in use, else 255). mapping gives
// the pixel of b that belongs to (x, y) of a.
template <typename Mapping>
::testing::AssertionResult SamePixels(const CPicture& a, const CPicture& b, bool withAlpha, int tolerance,
                                      Mapping mapping) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return ::testing::AssertionFailure()
               << "sizes " << a.GetWidth() << "x" << a.GetHeight() << " and " << b.GetWidth() << "x" << b.GetHeight();
    auto alphaOf = [](const CPicture& p, long x, long y) -> int {
        if (p.AlphaIsValid()) return p.AlphaGet(x, y);
        return p.AlphaPaletteIsEnabled() ? p.GetPixelColor(x, y, false).rgbReserved : 255;
    };
    auto near = [tolerance](uint8_t u, uint8_t v) { return std::abs(int(u) - int(v)) <= tolerance; };
    for (long y = 0; y < static_cast<long>(a.GetHeight()); ++y) {
        for (long x = 0; x < static_cast<long>(a.GetWidth()); ++x) {
            const auto [bx, by] = mapping(x, y);
            const RGBQUAD ca = PixelAt(a, x, y), cb = PixelAt(b, bx, by);
            const int aa = alphaOf(a, x, y), ab = alphaOf(b, bx, by);
            if (near(ca.rgbRed, cb.rgbRed) && near(ca.rgbGreen, cb.rgbGreen) && near(ca.rgbBlue, cb.rgbBlue) &&
                (!withAlpha || aa == ab))
                continue;
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << "): rgb " << int(ca.rgbRed) << "," << int(ca.rgbGreen) << ","
                   << int(ca.rgbBlue) << " alpha " << aa << " against rgb " << int(cb.rgbRed) << "," << int(cb.rgbGreen)
                   << "," << int(cb.rgbBlue) << " alpha " << ab;
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SamePixels(const CPicture& a, const CPicture& b, bool withAlpha = true,
                                             int tolerance = 0) {
    return SamePixels(a, b, withAlpha, tolerance, [](long x, long y) { return std::pair{x, y}; });
}

// The colours alone, every pixel exactly.
inline ::testing::AssertionResult SameColours(const CPicture& a, const CPicture& b) { return SamePixels(a, b, false); }
