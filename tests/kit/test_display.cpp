/*
 * Draws small pictures into a 32-bit ARGB memory buffer and compares the result pixel by pixel.
 * Tests build a picture, pass an SBuffer's target to Draw or Tile, then read the pixels back and
 * check them against values worked out by hand, from the palette or from LabelAt. Picture rows
 * count from the bottom and buffer rows from the top, so expected positions flip y.
 */
#include "kit/fixtures.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

constexpr uint32_t kBlueBehind = 0xFF0000FFu;

// A buffer of the given size filled with one pixel value.
struct SBuffer {
    // The stride counts pixels, not bytes, and equals the width, so rows follow each other without
    // gaps. The target points into this object's own vector, so a copied SBuffer would still draw
    // into the original's pixels.
    SBuffer(long width, long height, uint32_t fill) : pixels(size_t(width * height), fill) {
        target = SDisplayBuffer{pixels.data(), width, height, width};
    }
    uint32_t At(long x, long y) const { return pixels[size_t(y * target.stride + x)]; }
    std::vector<uint32_t> pixels;
    SDisplayBuffer target;
};

uint32_t Argb(RGBQUAD c) { return 0xFF000000u | uint32_t{c.rgbRed} << 16 | uint32_t{c.rgbGreen} << 8 | c.rgbBlue; }

// Four by two pixels of distinct colours; (x, row from the top) has red 10 x and green 100 row.
CPicture Labelled() {
    // Here y counts from the bottom: y 1 is the top row and gets green 0, y 0 gets green 100.
    return MakeColourPicture(4, 2, [](long x, long y) {
        return RGBQUAD{0, uint8_t(100 * (1 - y)), uint8_t(10 * x), 0};
    });
}

uint32_t LabelAt(long x, long rowFromTop) {
    return 0xFF000000u | uint32_t(10 * x) << 16 | uint32_t(100 * rowFromTop) << 8;
}

}  // namespace

TEST(Display, AlphaAndOpacityBlendOverWhatLiesBeneath) {
    CPicture picture = MakeColourPicture(3, 1, [](long, long) { return RGBQUAD{0, 0, 255, 0}; });
    picture.AlphaCreate();
    picture.AlphaSet(0, 0, 0);
    picture.AlphaSet(1, 0, 128);
    // With opacity 255 the middle pixel's alpha of 128 leaves red 128 (0x80) and blue 127 (0x7F).
    // Opacity 128 scales that alpha to 128 * 128 / 255 = 64 (0x40), so blue rises to 191 (0xBF).
    const struct {
        uint8_t opacity;
        uint32_t left, middle, right;
    } cases[] = {
        {255, kBlueBehind, 0xFF80007Fu, 0xFFFF0000u},
        {128, kBlueBehind, 0xFF4000BFu, 0xFF80007Fu},
    };
    for (const auto& c : cases) {
        picture.AlphaSetMax(c.opacity);
        SBuffer buffer(3, 1, kBlueBehind);
        ASSERT_TRUE(picture.Draw(buffer.target, 0, 0));
        EXPECT_EQ(buffer.At(0, 0), c.left);
        EXPECT_EQ(buffer.At(1, 0), c.middle);
        EXPECT_EQ(buffer.At(2, 0), c.right);
    }
    // Over a transparent buffer the result stays premultiplied.
    picture.AlphaSetMax(255);
    SBuffer clear(3, 1, 0);
    ASSERT_TRUE(picture.Draw(clear.target, 0, 0));
    EXPECT_EQ(clear.At(1, 0), 0x80800000u);
}

TEST(Display, TransparentColourShowsTheBackground) {
    CPicture indexed = MakeIndexPicture(2, 1, 8, [](long x, long) { return uint8_t(x); });
    indexed.SetTransIndex(1);
    CPicture colour = Labelled();
    colour.SetTransIndex(0);
    colour.SetTransColor(RGBQUAD{0, 100, 10, 0});  // the pixel at x 1 of the bottom row
    SBuffer a(2, 1, kBlueBehind), b(4, 2, kBlueBehind);
    ASSERT_TRUE(indexed.Draw(a.target, 0, 0));
    ASSERT_TRUE(colour.Draw(b.target, 0, 0));
    EXPECT_EQ(a.At(0, 0), Argb(indexed.GetPaletteColor(0)));
    EXPECT_EQ(a.At(1, 0), kBlueBehind);
    // The pixel above shares red 10 but has green 0, so it does not match the transparent colour
    // and must stay visible.
    EXPECT_EQ(b.At(1, 1), kBlueBehind);
    EXPECT_EQ(b.At(1, 0), LabelAt(1, 0));
}

TEST(Display, EveryDepthShowsTheSamePixels) {
    // Eleven pixels end both a 1-bit and a 4-bit row in the middle of a byte.
    const CPicture base = MakeIndexPicture(11, 3, 1, [](long x, long y) { return uint8_t((x + y) % 2); });
    SBuffer expected(11, 3, 0);
    ASSERT_TRUE(base.Draw(expected.target, 0, 0));
    for (uint32_t bits : {4u, 8u, 24u}) {
        CPicture deeper(base);
        ASSERT_TRUE(deeper.IncreaseBpp(bits));
        SBuffer buffer(11, 3, 0);
        ASSERT_TRUE(deeper.Draw(buffer.target, 0, 0));
        EXPECT_EQ(buffer.pixels, expected.pixels) << bits;
    }
    EXPECT_EQ(expected.At(0, 2), Argb(base.GetPaletteColor(0)));  // bottom-left pixel (0, 0)
    EXPECT_EQ(expected.At(1, 2), Argb(base.GetPaletteColor(1)));
}

TEST(Display, ScalingPicksThePixelUnderEachCentre) {
    const CPicture picture = Labelled();
    // Four times larger, drawn partly off the buffer's left edge.
    SBuffer large(16, 8, kBlueBehind);
    ASSERT_TRUE(picture.Draw(large.target, -2, 0, 16, 8));
    for (long y = 0; y < 8; ++y)
        for (long x = 0; x < 16; ++x) {
            // Target x 0 has its centre at 2.5 / 4 = 0.6 and shows column 0. The picture ends
            // after x 13, so x 14 and 15 keep the background.
            const long column = (x + 2) / 4;
            EXPECT_EQ(large.At(x, y), x + 2 < 16 ? LabelAt(column, y / 4) : kBlueBehind) << x << "," << y;
        }
    // Halved: each target pixel takes the second of its two source columns.
    SBuffer small(3, 2, kBlueBehind);
    // The centres fall at 0.5 * 2 = 1 and 1.5 * 2 = 3; the single row likewise picks row 1, the
    // bottom one.
    ASSERT_TRUE(picture.Draw(small.target, 0, 0, 2, 1));
    EXPECT_EQ(small.At(0, 0), LabelAt(1, 1));
    EXPECT_EQ(small.At(1, 0), LabelAt(3, 1));
    EXPECT_EQ(small.At(2, 0), kBlueBehind);
    EXPECT_EQ(small.At(0, 1), kBlueBehind);
    // A source rectangle: the bottom row's two middle pixels, at natural size.
    const SRect middle{1, 1, 3, 2};
    SBuffer part(2, 1, 0);
    ASSERT_TRUE(picture.Draw(part.target, 0, 0, -1, -1, &middle));
    EXPECT_EQ(part.At(0, 0), LabelAt(1, 1));
    EXPECT_EQ(part.At(1, 0), LabelAt(2, 1));
}

TEST(Display, TileRepeatsThePictureFromItsOrigin) {
    const CPicture picture = Labelled();
    SBuffer buffer(9, 5, 0);
    ASSERT_TRUE(picture.Tile(buffer.target, 1, -1));
    // Column (x - 1) mod 4 is written (x + 3) % 4 because % gives a negative result for a negative
    // operand. At x 0, left of the origin, column 3 shows.
    for (long y = 0; y < 5; ++y)
        for (long x = 0; x < 9; ++x) EXPECT_EQ(buffer.At(x, y), LabelAt((x + 3) % 4, (y + 1) % 2)) << x << "," << y;
}

TEST(Display, RefusesNothingToDrawWithAClearText) {
    SBuffer buffer(2, 2, 0);
    EXPECT_FALSE(CPicture().Draw(buffer.target, 0, 0));
    const CPicture picture = Labelled();
    SDisplayBuffer none;
    EXPECT_FALSE(picture.Draw(none, 0, 0));
    const SRect outside{10, 10, 12, 12};
    EXPECT_FALSE(picture.Draw(buffer.target, 0, 0, -1, -1, &outside));
    EXPECT_STRNE(picture.GetLastError(), "");
    EXPECT_TRUE(picture.Draw(buffer.target, 5, 5));  // entirely off the buffer: nothing to do
    EXPECT_EQ(buffer.pixels, std::vector<uint32_t>(4, 0));
}
