#pragma once
// Comparing decoded pictures in the codec tests.
#include <cstdlib>
#include <utility>

#include <gtest/gtest.h>

#include "kit/picture.h"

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
            const RGBQUAD ca = a.GetPixelColor(x, y, false), cb = b.GetPixelColor(bx, by, false);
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
