/*
 * Takes pictures apart into one grey picture per channel and puts them together again in several
 * colour spaces. The split tests compare single pixels with worked values, while the round trip
 * runs a cube of 4096 colours through split and combine and bounds the largest error. The last
 * tests cover the optional fourth channel, which becomes alpha, and the inputs that a combine must
 * refuse.
 */
#include <cstdlib>

#include "kit/fixtures.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

// Every colour with 16 levels per channel once.
CPicture ColourCube() {
    // The 16 tiles of 16 by 16 pixels each hold one blue level, with red rising along x and green
    // along y. Pixel (5, 7) lies in tile 0 and has red 85, green 119 and blue 0.
    return MakeColourPicture(64, 64, [](long x, long y) {
        return RGBQUAD{uint8_t(((x / 16) + (y / 16) * 4) * 17), uint8_t((y % 16) * 17), uint8_t((x % 16) * 17), 0};
    });
}

bool IsGreyPicture(const CPicture& picture, uint32_t width, uint32_t height) {
    if (picture.GetBpp() != 8 || picture.GetWidth() != width || picture.GetHeight() != height) return false;
    // With entry i equal to grey i, a pixel's index is its channel value, which is why the tests
    // below read GetPixelIndex directly.
    for (uint32_t i = 0; i < 256; ++i)
        if (picture.GetPaletteColor(uint8_t(i)) != Grey(uint8_t(i))) return false;
    return true;
}

}  // namespace

TEST(Channels, SplitsGiveGreyPicturesOfTheChannels) {
    // The indices run from 0 to 5, so the first three pixels of the top row show the three entries
    // set below.
    CPicture picture = MakeIndexPicture(3, 2, 4, [](long x, long y) { return uint8_t(x + 3 * y); });
    picture.SetPaletteColor(0, RGBQUAD{30, 20, 10, 0});
    picture.SetPaletteColor(1, RGBQUAD{0, 0, 255, 0});
    picture.SetPaletteColor(2, Grey(100));
    CPicture red, green, blue;
    ASSERT_TRUE(picture.SplitRGB(&red, &green, &blue));
    for (const CPicture* channel : {&red, &green, &blue}) EXPECT_TRUE(IsGreyPicture(*channel, 3, 2));
    EXPECT_EQ(red.GetPixelIndex(0, 0), 10);
    EXPECT_EQ(green.GetPixelIndex(0, 0), 20);
    EXPECT_EQ(blue.GetPixelIndex(0, 0), 30);

    CPicture c, m, y, k;
    ASSERT_TRUE(picture.SplitCMYK(&c, &m, &y, &k));
    EXPECT_TRUE(IsGreyPicture(k, 3, 2));
    // Pure red needs full magenta and yellow; a grey is black ink only.
    EXPECT_EQ(
        (std::vector<int>{c.GetPixelIndex(1, 0), m.GetPixelIndex(1, 0), y.GetPixelIndex(1, 0), k.GetPixelIndex(1, 0)}),
        (std::vector<int>{0, 255, 255, 0}));
    // Black is 255 minus the largest channel, 255 - 100 = 155, and nothing is left over for the
    // other inks.
    EXPECT_EQ(
        (std::vector<int>{c.GetPixelIndex(2, 0), m.GetPixelIndex(2, 0), y.GetPixelIndex(2, 0), k.GetPixelIndex(2, 0)}),
        (std::vector<int>{0, 0, 0, 155}));

    CPicture h, s, l;
    ASSERT_TRUE(picture.SplitHSL(&h, &s, &l));
    // The converted colour carries hue in its red byte, saturation in green and lightness in blue.
    const RGBQUAD hsl = CPicture::RGBtoHSL(RGBQUAD{0, 0, 255, 0});
    EXPECT_EQ(h.GetPixelIndex(1, 0), hsl.rgbRed);
    EXPECT_EQ(s.GetPixelIndex(1, 0), hsl.rgbGreen);
    EXPECT_EQ(l.GetPixelIndex(1, 0), hsl.rgbBlue);
}

TEST(Channels, SplitThenCombineGivesThePictureBack) {
    const CPicture cube = ColourCube();
    using Split = bool (CPicture::*)(CPicture*, CPicture*, CPicture*) const;
    const struct {
        const char* name;
        Split split;
        long space;
        int tolerance;
    } cases[] = {
        // The kit's HSL has 42 hue steps to a sixth of the circle, so magentas move most.
        {"RGB", &CPicture::SplitRGB, SPACE_RGB, 0}, {"HSL", &CPicture::SplitHSL, SPACE_HSL, 11},
        {"YUV", &CPicture::SplitYUV, SPACE_YUV, 1}, {"YIQ", &CPicture::SplitYIQ, SPACE_YIQ, 2},
        {"XYZ", &CPicture::SplitXYZ, SPACE_XYZ, 2},
    };
    for (const auto& c : cases) {
        CPicture first, second, third, combined;
        ASSERT_TRUE((cube.*c.split)(&first, &second, &third)) << c.name;
        // A null fourth picture means no alpha, as checked at the end of the loop.
        ASSERT_TRUE(combined.Combine(&first, &second, &third, nullptr, c.space)) << c.name;
        ASSERT_EQ(combined.GetBpp(), 24u);
        int worst = 0;
        for (long y = 0; y < 64; ++y)
            for (long x = 0; x < 64; ++x) {
                const RGBQUAD a = cube.GetPixelColor(x, y), b = combined.GetPixelColor(x, y);
                // The byte differences are computed as int, so they can be negative before abs
                // takes their size.
                worst = std::max({worst, std::abs(a.rgbRed - b.rgbRed), std::abs(a.rgbGreen - b.rgbGreen),
                                  std::abs(a.rgbBlue - b.rgbBlue)});
            }
        EXPECT_LE(worst, c.tolerance) << c.name;
        EXPECT_FALSE(combined.AlphaIsValid());
    }
}

TEST(Channels, CombineTakesAlphaFromAFourthPicture) {
    const CPicture cube = ColourCube();
    CPicture red, green, blue, combined;
    ASSERT_TRUE(cube.SplitRGB(&red, &green, &blue));
    ASSERT_TRUE(combined.Combine(&red, &green, &blue, &green, SPACE_RGB));
    ASSERT_TRUE(combined.AlphaIsValid());
    // The green channel doubles as alpha, so pixel (5, 7) must carry 7 * 17 = 119.
    EXPECT_EQ(combined.AlphaGet(5, 7), cube.GetPixelColor(5, 7).rgbGreen);
}

TEST(Channels, CombineRefusesMismatchedOrMissingChannels) {
    // The result starts at 2 by 2, unlike the channels, so a changed width would show.
    CPicture a(4, 4, 8), b(4, 4, 8), small(3, 4, 8), result(2, 2, 24);
    EXPECT_FALSE(result.Combine(&a, &b, &small, nullptr, SPACE_RGB));
    EXPECT_FALSE(result.Combine(&a, &b, nullptr, nullptr, SPACE_RGB));
    // The fourth picture may be absent, but when given it must match the others in size.
    EXPECT_FALSE(result.Combine(&a, &b, &b, &small, SPACE_RGB));
    EXPECT_FALSE(result.Combine(&a, &b, &b, nullptr, 5));
    EXPECT_STRNE(result.GetLastError(), "");
    EXPECT_EQ(result.GetWidth(), 2u);  // a refused combine leaves the picture alone
}
