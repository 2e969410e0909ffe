/*
 * Checks how alpha is merged into colours, inverted, copied out as a grey picture and read back
 * in. Alpha lives either in a plane beside the pixels or in the fourth byte of the palette
 * entries, and stripping is tested for both. Each test builds its own pictures, several from one
 * row of red pixels with stepped alpha, so no state passes between tests.
 */
#include "kit/fixtures.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

constexpr RGBQUAD kRed{0, 0, 255, 0};
constexpr RGBQUAD kWhite{255, 255, 255, 0};

// Red pixels whose alpha is 0, 128 and 255 from left to right.
CPicture RedWithAlphaSteps() {
    CPicture picture = MakeColourPicture(3, 1, [](long, long) { return kRed; });
    // The new plane starts opaque, so the third pixel keeps 255 without being set.
    picture.AlphaCreate();
    picture.AlphaSet(0, 0, 0);
    picture.AlphaSet(1, 0, 128);
    return picture;
}

}  // namespace

TEST(Alpha, StripBlendsOverTheBackgroundByAlphaAndOpacity) {
    // The picture's opacity scales each pixel's alpha before the blend. At opacity 128 the middle
    // pixel has 128 * 128 / 255 = 64, so blue and green become 255 - 64 = 191; red is 255 in both
    // colours and stays.
    const struct {
        uint8_t opacity;
        RGBQUAD left, middle, right;
    } cases[] = {
        {255, kWhite, RGBQUAD{127, 127, 255, 0}, kRed},
        {128, kWhite, RGBQUAD{191, 191, 255, 0}, RGBQUAD{127, 127, 255, 0}},
    };
    for (const auto& c : cases) {
        CPicture picture = RedWithAlphaSteps();
        picture.SetBkColor(kWhite);
        picture.AlphaSetMax(c.opacity);
        ASSERT_TRUE(picture.AlphaStrip());
        EXPECT_FALSE(picture.AlphaIsValid());
        EXPECT_EQ(picture.AlphaGetMax(), 255);
        EXPECT_EQ(picture.GetPixelColor(0, 0), c.left);
        EXPECT_EQ(picture.GetPixelColor(1, 0), c.middle);
        EXPECT_EQ(picture.GetPixelColor(2, 0), c.right);
    }
}

TEST(Alpha, StripOfPalettePictures) {
    // Alpha only in the palette: the entries are blended and the picture keeps its depth.
    CPicture paletteAlpha = MakeIndexPicture(2, 1, 8, [](long x, long) { return uint8_t(x); });
    paletteAlpha.SetPaletteColor(0, RGBQUAD{0, 0, 255, 0});
    paletteAlpha.SetPaletteColor(1, RGBQUAD{0, 0, 255, 255});
    paletteAlpha.AlphaPaletteEnable(true);
    paletteAlpha.SetBkColor(kWhite);
    ASSERT_TRUE(paletteAlpha.AlphaStrip());
    EXPECT_EQ(paletteAlpha.GetBpp(), 8u);
    EXPECT_EQ(paletteAlpha.GetPaletteColor(0), kWhite);
    EXPECT_EQ(paletteAlpha.GetPaletteColor(1), kRed);
    EXPECT_FALSE(paletteAlpha.AlphaPaletteIsValid());

    // A plane on a palette picture: blended colours need 24 bits.
    CPicture plane = MakeIndexPicture(2, 1, 4, [](long, long) { return uint8_t(3); });
    plane.AlphaCreate();
    plane.AlphaSet(0, 0, 0);
    plane.SetBkColor(RGBQUAD{10, 20, 30, 0});
    // Read before the strip, because the 24-bit result no longer has this palette entry to compare
    // with.
    const RGBQUAD opaque = plane.GetPaletteColor(3);
    ASSERT_TRUE(plane.AlphaStrip());
    EXPECT_EQ(plane.GetBpp(), 24u);
    EXPECT_EQ(plane.GetPixelColor(0, 0), (RGBQUAD{10, 20, 30, 0}));
    EXPECT_EQ(plane.GetPixelColor(1, 0), opaque);

    CPicture none(2, 2, 24);
    EXPECT_FALSE(none.AlphaStrip());
}

TEST(Alpha, InvertSplitAndSetFromAPicture) {
    CPicture picture = RedWithAlphaSteps();
    ASSERT_TRUE(picture.AlphaInvert());
    EXPECT_EQ(picture.AlphaGet(0, 0), 255);
    EXPECT_EQ(picture.AlphaGet(1, 0), 127);
    EXPECT_EQ(picture.AlphaGet(2, 0), 0);

    CPicture split;
    ASSERT_TRUE(picture.AlphaSplit(&split));
    ASSERT_EQ(split.GetBpp(), 8u);
    EXPECT_EQ(split.GetPixelColor(1, 0), Grey(127));
    EXPECT_TRUE(picture.AlphaIsValid());

    // Lighter pixels of the grey source give higher alpha.
    CPicture target = MakeColourPicture(3, 1, [](long, long) { return kRed; });
    // The target has no plane yet; setting alpha from a picture of the same size creates it.
    ASSERT_TRUE(target.AlphaSet(split));
    EXPECT_EQ(target.AlphaGet(0, 0), 255);
    EXPECT_EQ(target.AlphaGet(1, 0), 127);
    CPicture wrongSize(2, 2, 8);
    EXPECT_FALSE(target.AlphaSet(wrongSize));

    CPicture bare(2, 2, 24), nothing;
    EXPECT_FALSE(bare.AlphaInvert());
    EXPECT_FALSE(bare.AlphaSplit(&nothing));
    // The uint8_t type picks the overload that fills the whole plane with one value, again
    // creating it.
    ASSERT_TRUE(bare.AlphaSet(uint8_t{90}));
    EXPECT_EQ(bare.AlphaGet(1, 1), 90);
}

TEST(Alpha, PaletteAlphaIsValidWhenAnEntryCarriesSome) {
    CPicture picture(2, 2, 8);
    picture.SetStdPalette();
    EXPECT_FALSE(picture.AlphaPaletteIsValid());
    // An alpha of 1 out of 255 in one entry is enough.
    picture.SetPaletteColor(200, RGBQUAD{1, 2, 3, 1});
    EXPECT_TRUE(picture.AlphaPaletteIsValid());
    EXPECT_FALSE(CPicture(2, 2, 24).AlphaPaletteIsValid());
}
