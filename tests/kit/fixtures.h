#pragma once
// Small pictures for the operation tests.
#include <cstdint>
#include <functional>

#include "kit/picture.h"
#include "support/pixels.h"

// A palette picture of the given depth whose pixel (x, y) has index index(x, y); palette entry i
// is a distinct colour (i * 16 red, 255 - i green, i blue).
inline CPicture MakeIndexPicture(uint32_t width, uint32_t height, uint32_t bpp,
                                 const std::function<uint8_t(long, long)>& index) {
    CPicture picture(width, height, bpp);
    for (uint32_t i = 0; i < picture.GetNumColors(); ++i)
        picture.SetPaletteColor(uint8_t(i), RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i * 16), 0});
    for (long y = 0; y < long(height); ++y)
        for (long x = 0; x < long(width); ++x) picture.SetPixelIndex(x, y, index(x, y));
    return picture;
}

// A value that differs between most nearby positions, for following pixels around.
inline uint8_t Tag(long x, long y) { return uint8_t(x * 7 + y * 13 + x * y * 3 + (x >> 1) * 11 + (y >> 1) * 5); }

inline RGBQUAD Grey(uint8_t level) { return RGBQUAD{level, level, level, 0}; }

// The value a pixel carries: its index in palette pictures, its blue byte otherwise.
inline uint8_t ValueAt(const CPicture& picture, long x, long y) {
    return picture.GetBpp() <= 8 ? picture.GetPixelIndex(x, y) : picture.GetPixelColor(x, y, false).rgbBlue;
}

// A picture of any depth carrying Tag(x, y) (reduced to the depth's index range) in every pixel.
inline CPicture MakeTaggedPicture(uint32_t width, uint32_t height, uint32_t bpp) {
    const uint32_t mask = bpp >= 8 ? 0xFF : (1u << bpp) - 1;
    if (bpp == 24) return MakeColourPicture(width, height, [](long x, long y) { return Grey(Tag(x, y)); });
    return MakeIndexPicture(width, height, bpp, [mask](long x, long y) { return uint8_t(Tag(x, y) & mask); });
}

inline uint8_t TagAt(uint32_t bpp, long x, long y) { return uint8_t(Tag(x, y) & (bpp >= 8 ? 0xFF : (1u << bpp) - 1)); }
