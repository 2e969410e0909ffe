/*
 * Converts pictures between 1, 4, 8 and 24 bits and checks what survives: colours, transparency,
 * alpha and resolution. Going up must be exact, while going down is exact when the colours fit and
 * otherwise falls back on a standard or given palette, with or without error diffusion. The
 * nearest-colour search is compared with a plain scan of the palette, and dithering is judged by
 * its share of white pixels. Conversions work in place, so tests copy the picture first when they
 * need the old one.
 */
#include <random>
#include <set>

#include "kit/fixtures.h"
#include "kit/nearest_colour.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

// Puts the channels into one number, 0xRRGGBB, so that a std::set can order them; the reserved
// byte is left out.
uint32_t Packed(RGBQUAD c) { return uint32_t{c.rgbRed} << 16 | uint32_t{c.rgbGreen} << 8 | c.rgbBlue; }

// Fraction of the picture's pixels that are white.
double WhiteShare(const CPicture& picture) {
    long white = 0;
    // Testing red alone is enough for the pictures measured here, which are pure black and white.
    for (long y = 0; y < long(picture.GetHeight()); ++y)
        for (long x = 0; x < long(picture.GetWidth()); ++x) white += picture.GetPixelColor(x, y).rgbRed == 255;
    return double(white) / double(picture.GetWidth() * picture.GetHeight());
}

// Reference search by squared distance. The strict comparison lets the lowest index win a tie, and
// an excluded index of -1 matches no entry. The largest possible distance, 3 * 255 * 255 = 195075,
// is well below the starting value. At least one entry must remain after the exclusion, or the
// result is -1 cast to a byte, 255.
uint8_t LinearNearest(const std::vector<RGBQUAD>& palette, long excluded, int r, int g, int b) {
    int best = -1, bestDistance = 1 << 30;
    for (int i = 0; i < int(palette.size()); ++i) {
        if (i == excluded) continue;
        const int d = (r - palette[i].rgbRed) * (r - palette[i].rgbRed) +
                      (g - palette[i].rgbGreen) * (g - palette[i].rgbGreen) +
                      (b - palette[i].rgbBlue) * (b - palette[i].rgbBlue);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return uint8_t(best);
}

}  // namespace

TEST(Depth, IncreaseKeepsEveryColourTransparencyAlphaAndResolution) {
    const struct { uint32_t from, to; } cases[] = {{1, 4}, {1, 8}, {4, 8}, {1, 24}, {4, 24}, {8, 24}};
    for (const auto& c : cases) {
        CPicture picture =
            MakeIndexPicture(13, 5, c.from, [&](long x, long y) { return uint8_t((x * 3 + y) % (1 << c.from)); });
        picture.SetTransIndex(1);
        picture.SetXDPI(300);
        ASSERT_TRUE(picture.AlphaCreate());
        picture.AlphaSet(4, 2, 77);
        const CPicture before(picture);
        ASSERT_TRUE(picture.IncreaseBpp(c.to)) << c.from << "->" << c.to;
        EXPECT_EQ(picture.GetBpp(), c.to);
        for (long y = 0; y < 5; ++y)
            for (long x = 0; x < 13; ++x)
                ASSERT_EQ(picture.GetPixelColor(x, y), before.GetPixelColor(x, y)) << x << "," << y;
        // The index stays set even at 24 bits, where there is no palette and the transparent
        // colour identifies the pixels.
        EXPECT_EQ(picture.GetTransIndex(), 1);
        EXPECT_EQ(picture.GetTransColor(), before.GetPaletteColor(1));
        EXPECT_EQ(picture.AlphaGet(4, 2), 77);
        EXPECT_EQ(picture.GetXDPI(), 300);
    }
}

TEST(Depth, IncreaseRefusesOddDepthsAndLeavesDeeperPicturesAlone) {
    CPicture picture = MakeIndexPicture(3, 3, 8, [](long x, long) { return uint8_t(x); });
    EXPECT_FALSE(picture.IncreaseBpp(16));
    EXPECT_STRNE(picture.GetLastError(), "");
    // Asking for fewer bits than the picture has succeeds without doing anything; it does not
    // reduce the depth.
    EXPECT_TRUE(picture.IncreaseBpp(4));
    EXPECT_EQ(picture.GetBpp(), 8u);
}

TEST(Depth, IncreaseToColourTurnsPaletteAlphaInUseIntoThePlane) {
    CPicture picture = MakeIndexPicture(2, 1, 8, [](long x, long) { return uint8_t(x); });
    RGBQUAD half = picture.GetPaletteColor(1);
    half.rgbReserved = 128;
    picture.SetPaletteColor(1, half);
    picture.SetPaletteColor(0, RGBQUAD{1, 2, 3, 255});
    picture.AlphaPaletteEnable(true);
    ASSERT_TRUE(picture.IncreaseBpp(24));
    ASSERT_TRUE(picture.AlphaIsValid());
    // Each pixel takes the alpha of the entry it pointed to. Palette alpha is then switched off,
    // as the plane has taken over.
    EXPECT_EQ(picture.AlphaGet(0, 0), 255);
    EXPECT_EQ(picture.AlphaGet(1, 0), 128);
    EXPECT_FALSE(picture.AlphaPaletteIsEnabled());
}

TEST(Depth, DecreaseKeepsExactColoursWhenTheyFit) {
    // The fixed seed gives the same colours on each run.
    std::mt19937 random(7);
    const struct { uint32_t bits, colours; } cases[] = {{1, 2}, {4, 16}, {8, 200}};
    for (const auto& c : cases) {
        std::vector<RGBQUAD> colours;
        for (uint32_t i = 0; i < c.colours; ++i)
            colours.push_back(RGBQUAD{uint8_t(random()), uint8_t(random()), uint8_t(random()), 0});
        CPicture picture =
            MakeColourPicture(40, 30, [&](long x, long y) { return colours[(x * 31 + y * 7) % c.colours]; });
        picture.SetYDPI(150);
        const CPicture before(picture);
        // Diffusion is on, yet nothing may change: each colour has an exact entry, so there is no
        // error to spread.
        ASSERT_TRUE(picture.DecreaseBpp(c.bits, true)) << c.bits;
        EXPECT_EQ(picture.GetBpp(), c.bits);
        EXPECT_EQ(picture.GetYDPI(), 150);
        for (long y = 0; y < 30; ++y)
            for (long x = 0; x < 40; ++x) ASSERT_EQ(picture.GetPixelColor(x, y), before.GetPixelColor(x, y)) << c.bits;
    }
}

TEST(Depth, DecreaseWithTooManyColoursUsesTheStandardPalette) {
    // Each of the 4096 pixels has a different colour, far more than even 256 entries can hold.
    const CPicture sweep = MakeColourPicture(64, 64, [](long x, long y) {
        return RGBQUAD{uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2), 0};
    });
    for (uint32_t bits : {1u, 4u, 8u}) {
        CPicture picture(sweep);
        ASSERT_TRUE(picture.DecreaseBpp(bits, false));
        const std::vector<RGBQUAD> standard = CPicture::StandardPalette(bits);
        ASSERT_EQ(picture.GetNumColors(), standard.size());
        for (uint32_t i = 0; i < standard.size(); ++i) EXPECT_EQ(picture.GetPaletteColor(uint8_t(i)), standard[i]);
        // Without diffusion every pixel takes the nearest entry.
        for (long y = 0; y < 64; y += 5)
            for (long x = 0; x < 64; x += 3)
                ASSERT_EQ(picture.GetPixelIndex(x, y), picture.GetNearestIndex(sweep.GetPixelColor(x, y)));
    }
}

TEST(Depth, StandardPalettes) {
    EXPECT_EQ(CPicture::StandardPalette(1), (std::vector<RGBQUAD>{{0, 0, 0, 0}, {255, 255, 255, 0}}));
    const std::vector<RGBQUAD> sixteen = CPicture::StandardPalette(4);
    ASSERT_EQ(sixteen.size(), 16u);
    EXPECT_EQ(sixteen[0], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(sixteen[7], (RGBQUAD{192, 192, 192, 0}));
    EXPECT_EQ(sixteen[9], (RGBQUAD{0, 0, 255, 0}));  // red
    EXPECT_EQ(sixteen[15], (RGBQUAD{255, 255, 255, 0}));
    const std::vector<RGBQUAD> full = CPicture::StandardPalette(8);
    ASSERT_EQ(full.size(), 256u);
    // The 8-bit palette begins with the sixteen colours, so these indices mean the same at both
    // depths.
    EXPECT_TRUE(std::equal(sixteen.begin(), sixteen.end(), full.begin()));
    std::set<uint32_t> distinct;
    for (RGBQUAD c : full) distinct.insert(Packed(c));
    // 256 entries less the eight repeated ones leave 248.
    EXPECT_EQ(distinct.size(), 248u);  // the cube's eight corners are among the sixteen

    CPicture picture(4, 4, 4);
    picture.SetStdPalette();
    EXPECT_EQ(picture.GetPaletteColor(12), (RGBQUAD{255, 0, 0, 0}));  // blue
}

TEST(Depth, DecreaseWithAGivenPalette) {
    // The picture holds each grey level once, at x * 16 + y, so pixel (6, 4) is exactly the grey
    // 100 of entry 1.
    CPicture picture = MakeColourPicture(16, 16, [](long x, long y) { return Grey(uint8_t(x * 16 + y)); });
    const RGBQUAD palette[3] = {{0, 0, 0, 0}, {100, 100, 100, 9}, {255, 255, 255, 0}};
    ASSERT_TRUE(picture.DecreaseBpp(4, false, palette, 3));
    EXPECT_EQ(picture.GetPaletteColor(1), palette[1]);
    EXPECT_EQ(picture.GetPaletteColor(3), (RGBQUAD{}));  // entries past the given ones stay black
    // Black is in entry 0 and again in the unused entries from 3 on; the lowest index must be
    // chosen.
    EXPECT_EQ(picture.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(picture.GetPixelIndex(6, 4), 1);  // grey 100
    EXPECT_EQ(picture.GetPixelIndex(15, 15), 2);
}

TEST(Depth, ErrorDiffusionKeepsTheAverageLevel) {
    CPicture flat = MakeColourPicture(64, 64, [](long, long) { return Grey(100); });
    CPicture diffused(flat);
    ASSERT_TRUE(flat.DecreaseBpp(1, false, CPicture::StandardPalette(1).data(), 2));
    ASSERT_TRUE(diffused.DecreaseBpp(1, true, CPicture::StandardPalette(1).data(), 2));
    // Grey 100 is closer to black than to white, so without diffusion no pixel turns white. With
    // it about 39 percent must, which keeps the average at 100.
    EXPECT_EQ(WhiteShare(flat), 0.0);
    EXPECT_NEAR(WhiteShare(diffused), 100.0 / 255.0, 0.02);
}

TEST(Depth, DecreaseGivesTheTransparentColourAnEntryOfItsOwn) {
    // Pure magenta is transparent; a nearly magenta pixel must not turn transparent with it.
    CPicture picture = MakeColourPicture(64, 8, [](long x, long y) {
        if (y == 0) return RGBQUAD{255, 0, 255, 0};
        if (y == 1) return RGBQUAD{250, 0, 250, 0};
        // These rows add 384 colours, so an exact palette is impossible and the converter has to
        // choose entries.
        return RGBQUAD{uint8_t(x * 4), uint8_t(y * 30), uint8_t(255 - x * 4), 0};
    });
    picture.SetTransIndex(0);
    picture.SetTransColor(RGBQUAD{255, 0, 255, 0});
    ASSERT_TRUE(picture.DecreaseBpp(8, true));
    // The converter decides where the transparent entry goes, so the test reads its index back.
    const long trans = picture.GetTransIndex();
    ASSERT_GE(trans, 0);
    EXPECT_EQ(picture.GetPaletteColor(uint8_t(trans)), (RGBQUAD{255, 0, 255, 0}));
    for (long x = 0; x < 64; ++x) {
        EXPECT_EQ(picture.GetPixelIndex(x, 0), trans);
        // By distance alone the 250 magenta would take the transparent entry; that entry has to be
        // excluded from the search for other pixels.
        EXPECT_NE(picture.GetPixelIndex(x, 1), trans);
    }
}

TEST(Depth, NearestColourMatchesAFullSearchIncludingTiesAndExclusions) {
    std::mt19937 random(3);
    std::vector<RGBQUAD> randomPalette(256);
    for (RGBQUAD& c : randomPalette)
        c = RGBQUAD{uint8_t(random() & 0xF0), uint8_t(random() & 0xF0), uint8_t(random() & 0xF0), 0};
    randomPalette[200] = randomPalette[20];  // a tie the first entry must win
    const struct {
        std::vector<RGBQUAD> palette;
        long excluded;
    } cases[] = {{CPicture::StandardPalette(8), -1},
                 {CPicture::StandardPalette(4), 9},
                 {randomPalette, -1},
                 {randomPalette, 20}};
    for (const auto& c : cases) {
        const CNearestColour nearest(c.palette.data(), uint32_t(c.palette.size()), c.excluded);
        // The uneven steps give 52 * 37 * 85 = 163540 colours for each palette.
        for (int r = 0; r < 256; r += 5)
            for (int g = 1; g < 256; g += 7)
                for (int b = 2; b < 256; b += 3)
                    ASSERT_EQ(nearest.Find(uint8_t(r), uint8_t(g), uint8_t(b)),
                              LinearNearest(c.palette, c.excluded, r, g, b))
                        << r << "," << g << "," << b;
    }
}

TEST(Depth, DitherMakesBlackAndWhiteOneBitPictures) {
    // Blue stays 0, so the grey level at x is about 0.886 * 2x. That averages about 112 over a
    // row, or some 56 white pixels of 128, and the bounds of 40 and 80 below leave room for either
    // method's pattern.
    const CPicture ramp = MakeColourPicture(128, 32, [](long x, long) {
        return RGBQUAD{0, uint8_t(x * 2), uint8_t(x * 2), 0};
    });
    for (long method : {0L, 1L}) {
        CPicture picture(ramp);
        ASSERT_TRUE(picture.AlphaCreate());
        ASSERT_TRUE(picture.Dither(method));
        EXPECT_EQ(picture.GetBpp(), 1u);
        EXPECT_EQ(picture.GetPaletteColor(0), (RGBQUAD{0, 0, 0, 0}));
        EXPECT_EQ(picture.GetPaletteColor(1), (RGBQUAD{255, 255, 255, 0}));
        EXPECT_TRUE(picture.AlphaIsValid());
        // The left end is black, the right end mostly white, the whole about as bright as before.
        EXPECT_EQ(picture.GetPixelIndex(0, 10), 0);
        long ramps = 0;
        // Index 1 is white, so adding up the indices counts the white pixels in the row.
        for (long x = 0; x < 128; ++x) ramps += picture.GetPixelIndex(x, 16);
        EXPECT_GT(ramps, 40);
        EXPECT_LT(ramps, 80);
    }
    // The ordered pattern lights exactly half its cells for middle grey.
    CPicture grey = MakeColourPicture(16, 16, [](long, long) { return Grey(128); });
    ASSERT_TRUE(grey.Dither(1));
    EXPECT_DOUBLE_EQ(WhiteShare(grey), 0.5);
    EXPECT_FALSE(grey.Dither(2));
}

TEST(Depth, CancelledConversionsLeaveThePictureAsItWas) {
    CPicture picture = MakeColourPicture(300, 300, [](long x, long y) {
        return RGBQUAD{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 0};
    });
    const CPicture before(picture);
    // One request holds for all three calls below; a refused conversion does not clear it.
    picture.RequestCancel(true);
    EXPECT_FALSE(picture.DecreaseBpp(8, true));
    EXPECT_FALSE(picture.DecreaseBpp(4, false));
    EXPECT_FALSE(picture.Dither(0));
    EXPECT_EQ(picture.GetBpp(), 24u);
    EXPECT_EQ(picture.GetPixelColor(123, 45), before.GetPixelColor(123, 45));

    CPicture indexed = MakeIndexPicture(300, 300, 8, [](long x, long) { return uint8_t(x); });
    indexed.SetPaletteColor(3, RGBQUAD{1, 2, 3, 4});
    indexed.AlphaPaletteEnable(true);
    indexed.RequestCancel(true);
    EXPECT_FALSE(indexed.IncreaseBpp(24));
    EXPECT_EQ(indexed.GetBpp(), 8u);
    // Going to 24 bits would build a plane from the palette alpha and switch the palette alpha
    // off. Neither step may remain after a cancel, or the picture would be left half converted.
    EXPECT_FALSE(indexed.AlphaIsValid());
    EXPECT_TRUE(indexed.AlphaPaletteIsEnabled());
}

TEST(Depth, DecreaseRefusesDepthsWithoutAPalette) {
    CPicture picture(4, 4, 24);
    EXPECT_FALSE(picture.DecreaseBpp(24, false));
    // Two bits is refused as well, since palette pictures here have 1, 4 or 8.
    EXPECT_FALSE(picture.DecreaseBpp(2, false));
    EXPECT_EQ(picture.GetBpp(), 24u);
}
