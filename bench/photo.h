/*
 * Computes a 24-bit picture pixel by pixel from two slow waves and a pseudo-random grain. The seed
 * is fixed, so equal sizes give equal pixels in every run.
 */
#pragma once
// The benchmarks' test picture: smooth shading with a fine texture on top, like a photo, neither
// flat nor pure noise.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/picture.h"

constexpr uint32_t kPhotoWidth = 6000, kPhotoHeight = 4000;

inline CPicture MakePhoto(uint32_t width = kPhotoWidth, uint32_t height = kPhotoHeight) {
    CPicture picture(width, height, 24);
    uint32_t state = 2463534242u;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = picture.GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = int(state & 31) - 16;
            // The shade stays within 0.05 to 0.95, so base runs from 10 to 190. With grain of -16
            // to 15 the first channel can fall to -36, which the clamp catches.
            const double shade = 0.5 + 0.25 * std::sin(x * 0.0021) + 0.2 * std::cos(y * 0.0033 + x * 0.0007);
            const int base = int(shade * 200);
            row[x * 3] = uint8_t(std::clamp(base - 30 + grain, 0, 255));
            row[x * 3 + 1] = uint8_t(std::clamp(base + grain, 0, 255));
            row[x * 3 + 2] = uint8_t(std::clamp(base + 25 + (int(y) & 15) + grain, 0, 255));
        }
    }
    return picture;
}
