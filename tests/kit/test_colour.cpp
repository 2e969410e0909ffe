/*
 * Checks the operations that change colours without moving pixels: HSL conversion, level maps,
 * grey scale, threshold, colorizing, histograms, noise and the hue palette. Most tests build a
 * tiny picture from a few known colours, apply one operation and compare with values worked out by
 * hand. Palette pictures are tested beside 24-bit ones because an operation may rewrite the
 * palette, or change the depth, instead of editing pixels.
 */
#include <array>

#include "kit/fixtures.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

// Hue in red, saturation in green, lightness in blue.
RGBQUAD Hsl(uint8_t h, uint8_t s, uint8_t l) { return RGBQUAD{l, s, h, 0}; }

}  // namespace

TEST(Colour, HslConversionsGiveTheWorkedValues) {
    // Each row holds a colour, its HSL form and what that form converts back to. The trip is not
    // exact, since HSL is rounded to bytes: pure red has lightness 127.5, stored as 128, and
    // returns with green and blue at 1. Hue wraps just below red, so (255, 0, 10) gets 254 instead
    // of a negative value. Greys get hue 170 with saturation 0.
    const struct {
        RGBQUAD rgb, hsl, back;
    } cases[] = {
        {Rgb(255, 0, 0), Hsl(0, 255, 128), Rgb(255, 1, 1)},     {Rgb(0, 0, 255), Hsl(170, 255, 128), Rgb(1, 1, 255)},
        {Rgb(0, 255, 0), Hsl(85, 255, 128), Rgb(1, 255, 1)},    {Rgb(255, 0, 10), Hsl(254, 255, 128), Rgb(255, 1, 6)},
        {Rgb(200, 30, 30), Hsl(0, 188, 115), Rgb(199, 30, 30)}, {Rgb(90, 90, 90), Hsl(170, 0, 90), Rgb(90, 90, 90)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPicture::RGBtoHSL(c.rgb), c.hsl) << int(c.rgb.rgbRed) << "," << int(c.rgb.rgbGreen);
        EXPECT_EQ(CPicture::HSLtoRGB(c.hsl), c.back) << int(c.rgb.rgbRed) << "," << int(c.rgb.rgbGreen);
    }
    // The hue of blue with the saturation and lightness of (200, 30, 30).
    EXPECT_EQ(CPicture::HSLtoRGB(Hsl(170, 188, 115)), Rgb(30, 30, 199));
    // Every grey survives the trip there and back.
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(CPicture::HSLtoRGB(CPicture::RGBtoHSL(Grey(uint8_t(v)))), Grey(uint8_t(v))) << v;
}

TEST(Colour, ColourMapsChangeThePaletteOfPalettePictures) {
    CPicture palette = MakeTaggedPicture(6, 4, 4);
    // The map works in place, so a copy keeps the old indices and palette for the comparison.
    const CPicture before(palette);
    ASSERT_TRUE(palette.Negative());
    EXPECT_EQ(palette.GetBpp(), 4u);
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 6; ++x) ASSERT_EQ(palette.GetPixelIndex(x, y), before.GetPixelIndex(x, y));
    const RGBQUAD entry = before.GetPaletteColor(3);
    // Entry 3 starts as red 48, green 252, blue 3 and must become red 207, green 3, blue 252.
    EXPECT_EQ(palette.GetPaletteColor(3),
              (RGBQUAD{uint8_t(255 - entry.rgbBlue), uint8_t(255 - entry.rgbGreen), uint8_t(255 - entry.rgbRed), 0}));
}

TEST(Colour, LevelMapsOnColourPictures) {
    const RGBQUAD start = Rgb(100, 20, 240);
    // The three channels are chosen so that one map shows both ordinary and clamped results. For
    // contrast, 100 gives -28 * 120 / 100 = -33 and so 95, while 20 falls to -1 and clamps to 0,
    // and 240 rises to 262 and clamps to 255. Gamma 2 and root agree because both give 255 *
    // sqrt(v / 255), which takes 100 to 160. The log map gives 255 * ln(1 + v) / ln(256), which
    // takes 100 to 212.
    const struct {
        const char* name;
        bool (*apply)(CPicture&);
        RGBQUAD expected;
    } cases[] = {
        {"negative", [](CPicture& p) { return p.Negative(); }, Rgb(155, 235, 15)},
        {"shift", [](CPicture& p) { return p.ShiftRGB(50, 0, -50); }, Rgb(150, 20, 190)},
        {"shift clamps", [](CPicture& p) { return p.ShiftRGB(-200, 300, 20); }, Rgb(0, 255, 255)},
        {"lighten", [](CPicture& p) { return p.Light(20, 100); }, Rgb(120, 40, 255)},
        {"darken", [](CPicture& p) { return p.Light(-20, 100); }, Rgb(80, 0, 220)},
        // (v - 128) * 120 / 100 + 128, truncated toward zero.
        {"contrast", [](CPicture& p) { return p.Light(0, 120); }, Rgb(95, 0, 255)},
        {"gamma", [](CPicture& p) { return p.Gamma(2.0f); }, Rgb(160, 71, 247)},
        {"log", [](CPicture& p) { return p.HistogramLog(); }, Rgb(212, 140, 252)},
        {"root", [](CPicture& p) { return p.HistogramRoot(); }, Rgb(160, 71, 247)},
    };
    for (const auto& c : cases) {
        // A row of 37 pixels takes 111 bytes, which is not a multiple of four, and the pixel
        // checked is the last one of the last row or column.
        CPicture picture = MakeColourPicture(37, 3, [&](long, long) { return start; });
        picture.SetTransIndex(0);
        // The transparent colour equals the pixels, so the map must take both to the same result;
        // otherwise the transparent pixels would no longer match it.
        picture.SetTransColor(start);
        ASSERT_TRUE(c.apply(picture)) << c.name;
        EXPECT_EQ(picture.GetPixelColor(36, 2, false), c.expected) << c.name;
        EXPECT_EQ(picture.GetTransColor(), c.expected) << c.name << ": the transparent colour follows";
    }
    CPicture picture(2, 2, 24);
    // An exponent of 1 / gamma has no meaning for zero, and a negative gamma is refused as well.
    EXPECT_FALSE(picture.Gamma(0));
    EXPECT_FALSE(picture.Gamma(-1));
}

TEST(Colour, GrayScaleMakesEightBitGreyAndKeepsAlpha) {
    CPicture colour = MakeColourPicture(5, 3, [](long x, long) { return x == 0 ? Rgb(255, 0, 0) : Rgb(10, 200, 30); });
    ASSERT_TRUE(colour.AlphaCreate());
    colour.AlphaSet(4, 2, 9);
    EXPECT_FALSE(colour.IsGrayScale());
    ASSERT_TRUE(colour.GrayScale());
    EXPECT_EQ(colour.GetBpp(), 8u);
    EXPECT_TRUE(colour.IsGrayScale());
    EXPECT_EQ(colour.GetPixelIndex(0, 0), 76);   // 0.299 * 255
    EXPECT_EQ(colour.GetPixelIndex(1, 0), 124);  // 0.299 * 10 + 0.587 * 200 + 0.114 * 30
    EXPECT_EQ(colour.AlphaGet(4, 2), 9);

    CPicture palette = MakeTaggedPicture(4, 4, 4);
    const RGBQUAD entry = palette.GetPaletteColor(palette.GetPixelIndex(2, 1));
    ASSERT_TRUE(palette.GrayScale());
    EXPECT_EQ(palette.GetBpp(), 8u);
    // Tag(2, 1) is 44, which the 4-bit mask reduces to index 12: red 192, green 243, blue 12. The
    // weighted sum plus 500 is 201917, so the new index is 201; adding 500 rounds to the nearest
    // level.
    EXPECT_EQ(palette.GetPixelIndex(2, 1),
              (entry.rgbRed * 299 + entry.rgbGreen * 587 + entry.rgbBlue * 114 + 500) / 1000);
}

TEST(Colour, ThresholdSplitsAboveTheLevel) {
    // The greys are 99, 100, 101 and 102, so the second pixel sits exactly on the level and must
    // turn black.
    CPicture picture = MakeColourPicture(4, 1, [](long x, long) { return Grey(uint8_t(99 + x)); });
    ASSERT_TRUE(picture.Threshold(100));
    EXPECT_EQ(picture.GetBpp(), 8u);
    EXPECT_EQ(picture.GetPixelColor(0, 0), Grey(0));
    EXPECT_EQ(picture.GetPixelColor(1, 0), Grey(0));
    EXPECT_EQ(picture.GetPixelColor(2, 0), Grey(255));
}

TEST(Colour, ColorizeGivesHueAndSaturationAndKeepsLightness) {
    CPicture picture = MakeColourPicture(3, 1, [](long x, long) {
        const RGBQUAD colours[] = {Rgb(200, 30, 30), Rgb(20, 40, 60), Grey(255)};
        return colours[x];
    });
    ASSERT_TRUE(picture.Colorize(170, 100));
    for (long x = 0; x < 3; ++x) {
        const RGBQUAD result = CPicture::RGBtoHSL(picture.GetPixelColor(x, 0));
        // The expected values are the lightnesses before colorizing, for example (20 + 60) / 2 =
        // 40. One level of slack allows for rounding on the way through RGB.
        EXPECT_NEAR(result.rgbBlue, (std::array{115, 40, 255})[size_t(x)], 1) << x;
    }
    EXPECT_EQ(picture.GetPixelColor(0, 0), CPicture::HSLtoRGB(Hsl(170, 100, 115)));
}

TEST(Colour, HistogramCountsLevelsAndReturnsThePeak) {
    CPicture picture =
        MakeColourPicture(4, 2, [](long x, long y) { return x < 3 && y == 0 ? Rgb(10, 20, 30) : Rgb(10, 0, 255); });
    std::array<long, 256> red{}, green{}, blue{}, grey{};
    EXPECT_EQ(picture.Histogram(red.data(), green.data(), blue.data(), grey.data()), 8);
    EXPECT_EQ(red[10], 8);
    EXPECT_EQ(green[20], 3);
    EXPECT_EQ(green[0], 5);
    EXPECT_EQ(blue[255], 5);
    EXPECT_EQ(grey[18], 3);  // (2990 + 11740 + 3420 + 500) / 1000
    EXPECT_EQ(grey[32], 5);
    // Null arrays are skipped in the output but still count for the peak: green alone would give
    // 5, and the 8 comes from red.
    EXPECT_EQ(picture.Histogram(nullptr, green.data(), nullptr, nullptr), 8);

    // Palette pictures are counted by the colours of their entries, not by index: entries 1 and 2
    // have red 16 and 32.
    CPicture palette = MakeIndexPicture(3, 3, 8, [](long x, long) { return uint8_t(x == 0 ? 1 : 2); });
    EXPECT_EQ(palette.Histogram(red.data(), nullptr, nullptr, nullptr), 6);
    EXPECT_EQ(red[16], 3);
    EXPECT_EQ(red[32], 6);
    EXPECT_EQ(palette.Histogram(red.data(), nullptr, nullptr, nullptr, 2), 0) << "only RGB is counted";
    EXPECT_EQ(CPicture().Histogram(red.data(), green.data(), blue.data(), grey.data()), 0);
}

TEST(Colour, MeanIsTheAverageGreyLevel) {
    CPicture picture = MakeColourPicture(4, 1, [](long x, long) { return Grey(x < 2 ? 10 : 30); });
    EXPECT_FLOAT_EQ(picture.Mean(), 20.0f);
}

TEST(Colour, HistogramStretchesAndEqualizes) {
    auto twoLevels = [] { return MakeColourPicture(10, 10, [](long x, long) { return Grey(x < 5 ? 50 : 100); }); };
    for (auto apply : {&CPicture::HistogramStretch, &CPicture::HistogramEqualize, &CPicture::HistogramNormalize}) {
        CPicture picture = twoLevels();
        ASSERT_TRUE((picture.*apply)());
        EXPECT_EQ(picture.GetPixelColor(0, 0), Grey(0));
        EXPECT_EQ(picture.GetPixelColor(9, 9), Grey(255));
    }
    // Stretch keeps the balance of the channels; normalize takes each on its own.
    auto tinted = [] {
        return MakeColourPicture(10, 10, [](long x, long) { return x < 5 ? Rgb(100, 50, 50) : Rgb(150, 100, 100); });
    };
    CPicture stretched = tinted(), normalized = tinted();
    ASSERT_TRUE(stretched.HistogramStretch());
    // One range, 50 to 150, serves all channels, so red 100 becomes 50 * 255 / 100 = 127.5,
    // rounded to 128. Normalizing uses red's own range of 100 to 150, which takes the same value
    // to 0.
    EXPECT_EQ(stretched.GetPixelColor(0, 0), Rgb(128, 0, 0));
    EXPECT_EQ(stretched.GetPixelColor(9, 0), Rgb(255, 128, 128));
    ASSERT_TRUE(normalized.HistogramNormalize());
    EXPECT_EQ(normalized.GetPixelColor(0, 0), Rgb(0, 0, 0));
    // Equalizing spreads the cumulative counts: a quarter of the pixels at each of four levels.
    CPicture steps = MakeColourPicture(8, 1, [](long x, long) { return Grey(uint8_t(60 + x / 2)); });
    // Each level has two of the eight pixels. The running counts 2, 4, 6 and 8, less the first
    // level's 2 and divided by the remaining 6, give 0, 1/3, 2/3 and 1 of 255.
    ASSERT_TRUE(steps.HistogramEqualize());
    EXPECT_EQ(steps.GetPixelColor(0, 0), Grey(0));
    EXPECT_EQ(steps.GetPixelColor(2, 0), Grey(85));
    EXPECT_EQ(steps.GetPixelColor(4, 0), Grey(170));
    EXPECT_EQ(steps.GetPixelColor(7, 0), Grey(255));
    // A flat picture has nothing to stretch.
    CPicture flat = MakeColourPicture(3, 3, [](long, long) { return Grey(77); });
    // A single level leaves a range of zero to divide by; the calls must still succeed and change
    // nothing.
    ASSERT_TRUE(flat.HistogramEqualize());
    ASSERT_TRUE(flat.HistogramStretch());
    EXPECT_EQ(flat.GetPixelColor(1, 1), Grey(77));
}

TEST(Colour, NoiseStaysWithinItsLevel) {
    CPicture picture = MakeColourPicture(64, 64, [](long, long) { return Grey(128); });
    ASSERT_TRUE(picture.Noise(50));
    int changed = 0;
    for (long y = 0; y < 64; ++y)
        for (long x = 0; x < 64; ++x) {
            const RGBQUAD c = picture.GetPixelColor(x, y);
            for (int v : {c.rgbRed, c.rgbGreen, c.rgbBlue}) {
                // Level 50 is the full width of the noise, so a channel moves by at most 25 either
                // way.
                ASSERT_GE(v, 128 - 25);
                ASSERT_LE(v, 128 + 25);
                changed += v != 128;
            }
        }
    // The noise is random, so the test asks for more than half of the 12288 channel values to
    // change, not for exact results.
    EXPECT_GT(changed, 64 * 64 * 3 / 2);
    CPicture palette = MakeTaggedPicture(8, 8, 4);
    ASSERT_TRUE(palette.Noise(10));
    // Pixels sharing an index get different noise, which a 16-entry palette could not hold in
    // general.
    EXPECT_EQ(palette.GetBpp(), 24u);
}

TEST(Colour, HuePaletteRunsFromBlueToRed) {
    CPicture picture = MakeColourPicture(4, 4, [](long x, long) { return Grey(uint8_t(x * 80)); });
    EXPECT_FALSE(picture.HuePalette(1)) << "needs a palette";
    // Grey scale first makes the 8-bit palette that the hue colours then replace.
    ASSERT_TRUE(picture.GrayScale());
    ASSERT_TRUE(picture.HuePalette(1));
    EXPECT_EQ(CPicture::RGBtoHSL(picture.GetPaletteColor(0)).rgbRed, 170);
    EXPECT_EQ(CPicture::RGBtoHSL(picture.GetPaletteColor(255)).rgbRed, 0);
    EXPECT_FALSE(picture.IsGrayScale());
}
