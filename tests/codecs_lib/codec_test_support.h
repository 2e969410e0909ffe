/*
 * Makes repeatable test pictures, sends them through an encoder and a decoder in memory, and
 * judges the result. MakePattern supplies the input, RoundTrip turns it into bytes and back, and
 * SameColours compares exactly where MeanDifference gives an average for lossy formats. Nothing is
 * kept between calls. Codec failures in RoundTrip are recorded as test failures while the function
 * still returns a picture, so a test that needs pixels has to check that picture first.
 */
#pragma once
// Fixtures shared by the codec tests: reading test pictures, round trips through memory, made-up
// pictures and pixel comparisons.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "test_support.h"

inline CPicture LoadValid(const std::string& name, long frame = 0) {
    CPicture picture;
    // The frame is chosen before loading, since the decoder takes the number from the picture it
    // fills.
    picture.SetFrame(frame);
    LoadPicture(picture, TestPicture("valid/" + name));
    return picture;
}

// Encodes into memory and decodes the bytes again with the same format.
inline CPicture RoundTrip(CPicture& picture, int format, std::vector<uint8_t>* bytes = nullptr) {
    std::vector<uint8_t> buffer;
    CPicture result;
    if (!EncodePicture(picture, buffer, format)) {
        // ADD_FAILURE rather than ASSERT, which cannot be used in a function that returns a value.
        // After a failed encode the caller's bytes stay untouched.
        ADD_FAILURE() << "encode failed: " << picture.GetLastError();
        return result;
    }
    if (!DecodePicture(result, buffer.data(), buffer.size(), format))
        ADD_FAILURE() << "decode failed: " << result.GetLastError();
    // Moved out only now, because the decoder reads the buffer above.
    if (bytes) *bytes = std::move(buffer);
    return result;
}

// Smooth gradients in 24 bits; in palette depths a colourful palette (or grey
// ramp) and every index in use.
inline CPicture MakePattern(uint32_t width, uint32_t height, uint32_t bpp, bool grey = false) {
    CPicture picture(width, height, bpp);
    // Zero without a palette, which skips the palette loop and selects the direct colours below.
    const uint32_t colours = picture.GetNumColors();
    if (grey) picture.SetGrayPalette();
    // The casts wrap at 256: entry 10 becomes 114, 145, 147. As 37 is odd, no two of 256 entries
    // share the first value.
    for (uint32_t i = 0; i < colours && !grey; ++i)
        picture.SetPaletteColor(static_cast<uint8_t>(i),
                                RGBQUAD{static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 11),
                                        static_cast<uint8_t>(i * 91 + 5), 0});
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            if (colours) {
                // Neither 3 nor 7 divides a power of two, so neighbouring pixels differ: (2, 1)
                // gives 13 with 16 colours.
                picture.SetPixelIndex(x, y, static_cast<uint8_t>((x * 3 + y * 7) % colours));
                continue;
            }
            picture.SetPixelColor(
                x, y,
                RGBQUAD{static_cast<uint8_t>((x + y) * 255 / (width + height)), static_cast<uint8_t>(y * 255 / height),
                        static_cast<uint8_t>(x * 255 / width), 0});
        }
    return picture;
}

// Colours (and alpha where both have it) equal everywhere; reports the first difference.
inline ::testing::AssertionResult SameColours(const CPicture& expected, const CPicture& actual) {
    if (expected.GetWidth() != actual.GetWidth() || expected.GetHeight() != actual.GetHeight())
        return ::testing::AssertionFailure() << "size " << actual.GetWidth() << "x" << actual.GetHeight()
                                             << ", expected " << expected.GetWidth() << "x" << expected.GetHeight();
    // If only one picture has alpha, the other counts as opaque (255), so a fully opaque alpha
    // channel equals none at all.
    const bool alpha = expected.AlphaIsValid() || actual.AlphaIsValid();
    for (uint32_t y = 0; y < expected.GetHeight(); ++y)
        for (uint32_t x = 0; x < expected.GetWidth(); ++x) {
            RGBQUAD a = expected.GetPixelColor(x, y), b = actual.GetPixelColor(x, y);
            if (!alpha) a.rgbReserved = b.rgbReserved = 0;
            else {
                if (!expected.AlphaIsValid()) a.rgbReserved = 255;
                if (!actual.AlphaIsValid()) b.rgbReserved = 255;
            }
            if (!(a == b))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(b.rgbRed) << "," << int(b.rgbGreen) << ","
                       << int(b.rgbBlue) << "," << int(b.rgbReserved) << ", expected " << int(a.rgbRed) << ","
                       << int(a.rgbGreen) << "," << int(a.rgbBlue) << "," << int(a.rgbReserved);
        }
    return ::testing::AssertionSuccess();
}

// Mean absolute difference per colour channel; a large number when the sizes differ.
inline double MeanDifference(const CPicture& a, const CPicture& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || !a.IsValid()) return 1e9;
    double sum = 0;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        for (uint32_t x = 0; x < a.GetWidth(); ++x) {
            const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
            // The bytes are promoted to int before subtracting, so a negative difference does not
            // wrap.
            sum += std::abs(p.rgbRed - q.rgbRed) + std::abs(p.rgbGreen - q.rgbGreen) + std::abs(p.rgbBlue - q.rgbBlue);
        }
    // One channel off by 6 in a 2 x 1 picture gives 6 / 6 = 1.0.
    return sum / (3.0 * a.GetWidth() * a.GetHeight());
}
