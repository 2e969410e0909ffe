/*
 * Checks the effect that moves pixels of one hue to another, given a source colour, a target
 * colour and a tolerance. Small pictures pin down single rules, such as greys, zero tolerance and
 * palettes, and one picture holding every 24-bit colour is compared with a plain per-pixel
 * calculation. The effect changes the picture passed in, so tests that need the original keep a
 * copy.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "effects/change_colour.h"
#include "fixtures.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

TEST(ChangeColour, GivesMatchingPixelsTheNewHueAndLeavesTheRest) {
    CPicture source = SolidPicture(3, 1, Rgb(200, 30, 30));
    source.SetPixelColor(1, 0, Rgb(90, 90, 90));   // grey: hue 170, within 50 of nothing here
    source.SetPixelColor(2, 0, Rgb(30, 200, 30));  // green: hue 85, outside the tolerance
    // In place: the output slot is emptied.
    auto out = std::make_unique<CPicture>(1, 1, 24);
    ASSERT_TRUE(ChangeColour(source, out, {kRed, kBlue, 50}).Ok());
    EXPECT_EQ(out, nullptr);
    // Blue comes out as 199 and not 200 because the trip through 8-bit HSL rounds.
    EXPECT_EQ(PixelAt(source, 0, 0), Rgb(30, 30, 199));
    EXPECT_EQ(PixelAt(source, 1, 0), Rgb(90, 90, 90));
    EXPECT_EQ(PixelAt(source, 2, 0), Rgb(30, 200, 30));
}

// The grey does match here, as both greys share a hue, but without saturation a new hue has no
// visible result.
TEST(ChangeColour, GreyKeepsItsValueInsideTheTolerance) {
    CPicture source = SolidPicture(2, 2, Rgb(77, 77, 77));
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(ChangeColour(source, out, {RGB(128, 128, 128), kRed, 255}).Ok());
    EXPECT_EQ(PixelAt(source, 1, 1), Rgb(77, 77, 77));
}

// A match needs a distance strictly below the tolerance, so at 0 even a pixel of exactly the
// source hue stays.
TEST(ChangeColour, ZeroToleranceChangesNothing) {
    const CPicture source = PatternPicture(16, 16);
    CPicture changed(source);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(ChangeColour(changed, out, {kRed, kBlue, 0}).Ok());
    EXPECT_TRUE(SameColours(changed, source));
}

// Every one of the 16.7 million colours, against the kit's conversions applied pixel by pixel.
TEST(ChangeColour, AgreesWithTheKitConversionsForEveryColour) {
    CPicture source(4096, 4096, 24);
    for (uint32_t y = 0; y < 4096; ++y) {
        uint8_t* row = source.GetBits(y);
        for (uint32_t x = 0; x < 4096; ++x) {
            // 4096 x 4096 is 2^24, so each colour occurs once. Bytes go in as blue, green, red:
            // 0x123456 is stored as 56, 34, 12.
            const uint32_t colour = y * 4096 + x;
            row[x * 3] = uint8_t(colour);
            row[x * 3 + 1] = uint8_t(colour >> 8);
            row[x * 3 + 2] = uint8_t(colour >> 16);
        }
    }
    const COLORREF from = RGB(40, 200, 90), to = RGB(250, 120, 10);
    const int tolerance = 37;
    CPicture changed(source);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(ChangeColour(changed, out, {from, to, tolerance}).Ok());
    // The kit's HSL result carries the hue in the rgbRed field.
    const int fromHue = CPicture::RGBtoHSL(RGBtoRGBQUAD(from)).rgbRed;
    const int toHue = CPicture::RGBtoHSL(RGBtoRGBQUAD(to)).rgbRed;
    for (uint32_t y = 0; y < 4096; ++y) {
        const uint8_t* in = source.GetBits(y);
        const uint8_t* got = changed.GetBits(y);
        for (uint32_t x = 0; x < 4096 * 3; x += 3) {
            const RGBQUAD p{in[x], in[x + 1], in[x + 2], 0};
            RGBQUAD hsl = CPicture::RGBtoHSL(p);
            RGBQUAD expected = p;
            // A plain difference that does not wrap round the colour circle: hues 5 and 250 are
            // 245 apart.
            if (std::abs(hsl.rgbRed - fromHue) < tolerance) {
                hsl.rgbRed = uint8_t(toHue);
                expected = CPicture::HSLtoRGB(hsl);
            }
            const RGBQUAD actual{got[x], got[x + 1], got[x + 2], 0};
            ASSERT_EQ(actual, (RGBQUAD{expected.rgbBlue, expected.rgbGreen, expected.rgbRed, 0}))
                << "from " << ::testing::PrintToString(p);
        }
    }
}

TEST(ChangeColour, PaletteSourceKeepsItsPaletteAndUnchangedIndices) {
    CPicture source(2, 1, 4);
    source.SetPaletteColor(0, Rgb(255, 0, 0));
    source.SetPaletteColor(1, Rgb(0, 0, 250));
    source.SetPaletteColor(2, Rgb(255, 0, 0));  // a duplicate entry stays where it is
    // Entry 2 has the same red as entry 0. Matching unchanged pixels to the palette again could
    // turn this index into 0.
    source.SetPixelIndex(1, 0, 2);
    std::unique_ptr<CPicture> out;
    // No pixel is near blue in hue, so this call must leave the indices alone.
    ASSERT_TRUE(ChangeColour(source, out, {kBlue, kRed, 10}).Ok());
    EXPECT_EQ(source.GetBpp(), 4u);
    EXPECT_EQ(source.GetPixelIndex(1, 0), 2);
    ASSERT_TRUE(ChangeColour(source, out, {kRed, kBlue, 10}).Ok());
    EXPECT_EQ(source.GetPixelIndex(0, 0), 1);  // blue (0, 0, 255) is nearest to entry 1
}

}  // namespace
