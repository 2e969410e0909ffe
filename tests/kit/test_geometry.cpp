/*
 * Checks how pictures are mirrored, flipped, turned, resampled and cropped. The tagged pictures
 * give each pixel a value derived from its position, and ExpectMoved asks every result pixel
 * whether it carries the tag of the source position it should come from. Pixel rows count from the
 * bottom while Crop counts from the top, so the mappings convert between the two. Blended and
 * freely turned results have no exact source pixel and are judged by colours, centres and symmetry
 * instead. Refused and cancelled calls must leave the picture as it was.
 */
#include <cmath>

#include "kit/codecs/picture_files.h"
#include "kit/fixtures.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

constexpr uint32_t kDepths[] = {1, 4, 8, 24};

// Expects picture(x, y) to carry the source tag at from(x, y).
template <class From>
void ExpectMoved(const CPicture& picture, uint32_t bpp, From from) {
    // A failing ASSERT_EQ leaves this helper at the first wrong pixel, so one bad move gives one
    // message; the calling test goes on.
    for (long y = 0; y < long(picture.GetHeight()); ++y)
        for (long x = 0; x < long(picture.GetWidth()); ++x) {
            // The mapping runs from result to source, the inverse of the move. With 11 columns, x
            // = 0 of a mirrored picture asks for source x = 10.
            const auto [sx, sy] = from(x, y);
            ASSERT_EQ(ValueAt(picture, x, y), TagAt(bpp, sx, sy)) << bpp << " bits at " << x << ", " << y;
        }
}

// Brings mixed signed and unsigned arithmetic back to long. Passed to ExpectMoved by itself it is
// the identity, which says that no pixel has moved.
std::pair<long, long> At(long x, long y) { return {x, y}; }

}  // namespace

TEST(Geometry, MovesKeepDepthAndPaletteAndPlacePixels) {
    // Unequal sides reveal swapped dimensions, and 11 columns end inside a byte at 1 and 4 bits:
    // 11 bits fill one byte and 3 bits of the next.
    const uint32_t W = 11, H = 5;
    for (uint32_t bpp : kDepths) {
        const CPicture source = MakeTaggedPicture(W, H, bpp);
        CPicture mirrored(source), flipped(source), left(source), right(source);
        ASSERT_TRUE(mirrored.Mirror());
        ASSERT_TRUE(flipped.Flip());
        ASSERT_TRUE(left.RotateLeft());
        ASSERT_TRUE(right.RotateRight());
        ExpectMoved(mirrored, bpp, [&](long x, long y) { return At(W - 1 - x, y); });
        // Row 0 is the bottom row, so result row 0 reads source row 4, the top one.
        ExpectMoved(flipped, bpp, [&](long x, long y) { return At(x, H - 1 - y); });
        // Anticlockwise on screen: the top row becomes the left column, read from the bottom up.
        ExpectMoved(left, bpp, [&](long x, long y) { return At(y, H - 1 - x); });
        // Clockwise: result (0, 0) reads source (10, 0), so the bottom-right pixel goes to the
        // bottom-left.
        ExpectMoved(right, bpp, [&](long x, long y) { return At(W - 1 - y, x); });
        for (const CPicture* result : {&mirrored, &flipped, &left, &right}) {
            EXPECT_EQ(result->GetBpp(), bpp);
            if (bpp <= 8) {
                EXPECT_EQ(result->GetPaletteColor(1), source.GetPaletteColor(1));
            }
        }
        EXPECT_EQ(left.GetWidth(), H);
        EXPECT_EQ(left.GetHeight(), W);
    }
}

TEST(Geometry, DestinationReceivesResultAndSourceStays) {
    const CPicture source = MakeTaggedPicture(6, 3, 24);
    CPicture picture(source), turned, rotated, cropped, resampled;
    // Set on the source alone, so a resolution of 300 in a result must have been carried over.
    picture.SetXDPI(300);
    ASSERT_TRUE(picture.RotateRight(&turned));
    ASSERT_TRUE(picture.Rotate(30, &rotated));
    // The bounds are left, top, right and bottom, all inclusive: columns 1 to 2 give a width of 2.
    ASSERT_TRUE(picture.Crop(1, 0, 2, 1, &cropped));
    ASSERT_TRUE(picture.Resample(3, 2, 1, &resampled));
    EXPECT_EQ(picture.GetWidth(), 6u);
    ExpectMoved(picture, 24, At);
    EXPECT_EQ(turned.GetWidth(), 3u);
    EXPECT_EQ(turned.GetXDPI(), 300);
    EXPECT_EQ(cropped.GetWidth(), 2u);
    EXPECT_EQ(resampled.GetWidth(), 3u);
    EXPECT_EQ(rotated.GetXDPI(), 300);
}

TEST(Geometry, AlphaAndSelectionTravelWithThePixels) {
    CPicture picture = MakeTaggedPicture(5, 4, 8);
    ASSERT_TRUE(picture.AlphaCreate());
    // One pixel differs from the 255 that AlphaCreate gives the others, so it can be followed
    // through the moves.
    picture.AlphaSet(0, 0, 7);
    ASSERT_TRUE(picture.SelectionCreate());
    // The outline counts as selected, so these corners cover the 2 × 2 pixels with x and y from 0
    // to 1.
    const SPoint corner[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ASSERT_TRUE(picture.SelectionAddPolygon(corner, 4));
    ASSERT_TRUE(picture.SelectionIsInside(0, 0));
    ASSERT_TRUE(picture.Mirror());
    EXPECT_EQ(picture.AlphaGet(4, 0), 7);
    EXPECT_TRUE(picture.SelectionIsInside(4, 0));
    EXPECT_FALSE(picture.SelectionIsInside(0, 0));
    // The box lists left, top, right, bottom, and top is the larger number since rows count
    // upwards. Columns 0 to 1 of 5 became 3 to 4.
    EXPECT_EQ(picture.SelectionGetBox(), (SRect{3, 1, 4, 0}));
    ASSERT_TRUE(picture.RotateLeft());  // (4, 0) goes to (H - 1 - 0, 4) = (3, 4)
    EXPECT_EQ(picture.AlphaGet(3, 4), 7);
    EXPECT_TRUE(picture.SelectionIsInside(3, 4));
    // The picture is now 4 × 5, so both sides double. The marked pixel sits in the top-right
    // corner, far from (0, 0), which must therefore stay opaque.
    ASSERT_TRUE(picture.Resample(8, 10, 2));
    EXPECT_TRUE(picture.AlphaIsValid());
    EXPECT_TRUE(picture.SelectionIsValid());
    EXPECT_EQ(picture.AlphaGet(0, 0), 255);
}

TEST(Geometry, WholeTurnsAreExact) {
    // Every whole turn is the picture itself or a quarter turn, pixels, alpha and selection alike.
    for (uint32_t bpp : {1u, 8u, 24u}) {
        CPicture source = MakeTaggedPicture(9, 6, bpp);
        ASSERT_TRUE(source.AlphaCreate());
        source.AlphaSet(2, 1, 77);
        ASSERT_TRUE(source.SelectionCreate());
        // Columns 1 to 3 of 9 become 5 to 7 under a half turn, while rows 1 to 4 of 6 map onto
        // themselves, so there the box shows the mirroring alone.
        const SPoint corners[] = {{1, 1}, {3, 1}, {3, 4}, {1, 4}};
        ASSERT_TRUE(source.SelectionAddPolygon(corners, 4));
        CPicture right(source), left(source), half(source);
        ASSERT_TRUE(right.RotateRight());
        ASSERT_TRUE(left.RotateLeft());
        // A half turn is a mirroring followed by a flip: (x, y) goes to (8 - x, 5 - y).
        ASSERT_TRUE(half.Mirror() && half.Flip());
        // Angles are equal modulo 360, with clockwise positive: 450 - 360 and -270 + 360 both give
        // 90, a right turn, and -450 + 360 gives -90, a left one. The entries refer to the
        // pictures above, which must stay unchanged while the loop runs.
        const struct {
            float angle;
            const CPicture& expected;
        } cases[] = {{0, source}, {360, source}, {-720, source}, {90, right}, {-270, right}, {450, right},
                     {180, half}, {-180, half},  {540, half},    {270, left}, {-90, left},   {-450, left}};
        for (const auto& test : cases) {
            CPicture turned(source);
            ASSERT_TRUE(turned.Rotate(test.angle)) << test.angle;
            EXPECT_EQ(turned.GetBpp(), bpp);
            EXPECT_TRUE(SamePixels(turned, test.expected)) << test.angle << " degrees, " << bpp << " bits";
            EXPECT_EQ(turned.SelectionGetBox(), test.expected.SelectionGetBox()) << test.angle;
        }
    }
}

TEST(Geometry, FreeTurnsAreAboutTheCentre) {
    // The middle of the picture stays in the middle, and turning one way is the mirror image of
    // turning the mirrored picture the other way.
    CPicture source = MakeColourPicture(41, 41, [](long x, long y) {
        // A 3 × 3 red block around pixel (20, 20), the exact middle of 41 columns and rows.
        // RGBQUAD lists blue, green, red, so the other pixels have no red, and 40 * 6 = 240 still
        // fits in a byte.
        const bool middle = std::abs(x - 20) <= 1 && std::abs(y - 20) <= 1;
        return middle ? RGBQUAD{0, 0, 255, 0} : RGBQUAD{uint8_t(x * 6), uint8_t(y * 6), 0, 0};
    });
    // Outside the turned picture: the same colour for the mirrored one.
    source.SetTransIndex(0);
    // Without it, outside pixels would take the colour of pixel (0, 0), which after mirroring is
    // that of source (40, 0): blue 240 in place of 0.
    source.SetTransColor(RGBQUAD{1, 2, 3, 0});
    for (const float angle : {3.0f, 10.0f, 45.0f, 123.0f}) {
        CPicture turned(source);
        ASSERT_TRUE(turned.Rotate(angle));
        double sumX = 0, sumY = 0, count = 0;
        // Averages the centres of the pixels that are still pure red, hence the added 0.5; blended
        // edge pixels of the block don't count.
        for (long y = 0; y < long(turned.GetHeight()); ++y)
            for (long x = 0; x < long(turned.GetWidth()); ++x)
                if (turned.GetPixelColor(x, y).rgbRed == 255)
                    sumX += static_cast<double>(x) + 0.5, sumY += static_cast<double>(y) + 0.5, ++count;
        // With no red pixel left, the averages below would be 0 / 0.
        ASSERT_GT(count, 0) << angle;
        EXPECT_NEAR(sumX / count, turned.GetWidth() / 2.0, 0.5) << angle;
        EXPECT_NEAR(sumY / count, turned.GetHeight() / 2.0, 0.5) << angle;
        CPicture mirrored(source), other;
        ASSERT_TRUE(mirrored.Mirror());
        // Mirroring, turning by -angle and mirroring again equals turning by angle. Sampling that
        // leans to one side would break this.
        ASSERT_TRUE(mirrored.Rotate(-angle, &other));
        ASSERT_TRUE(other.Mirror());
        EXPECT_TRUE(SamePixels(turned, other)) << "mirror symmetry at " << angle << " degrees";
    }
}

TEST(Geometry, RotationTurnsClockwise) {
    // A free angle turns the same way: the top of the picture moves right.
    CPicture marked = MakeColourPicture(41, 41, [](long x, long y) {
        // The mark covers columns 19 to 21 of rows 37 to 40, the top four.
        return std::abs(x - 20) <= 1 && y >= 37 ? RGBQUAD{0, 0, 255, 0} : RGBQUAD{90, 90, 90, 0};
    });
    ASSERT_TRUE(marked.Rotate(30));
    // Ends up with the last match, one from the highest row that has red in it. Without a match,
    // -1 fails the check below.
    long markX = -1;
    for (long y = 0; y < long(marked.GetHeight()); ++y)
        for (long x = 0; x < long(marked.GetWidth()); ++x)
            if (marked.GetPixelColor(x, y).rgbRed == 255) markX = x;
    // The mark's centre is 18.5 rows above the middle, so 30 degrees clockwise take it 18.5 * sin
    // 30 = 9.25 columns to the right. Turned the other way it would lie left of the middle.
    EXPECT_GT(markX, long(marked.GetWidth()) / 2 + 8);

    // 180 degrees: the source's top-right pixel lands at the bottom-left.
    CPicture half = MakeTaggedPicture(6, 5, 24);
    ASSERT_TRUE(half.Rotate(180));
    ASSERT_EQ(half.GetWidth(), 6u);
    ASSERT_EQ(half.GetHeight(), 5u);
    EXPECT_EQ(ValueAt(half, 0, 0), TagAt(24, 5, 4));
}

TEST(Geometry, RotationSizeAndOutsideColour) {
    // Pixel (0, 0) alone has another colour, so where that colour fills the turned canvas it was
    // taken as the outside colour.
    CPicture picture = MakeColourPicture(100, 50, [](long x, long y) {
        return x == 0 && y == 0 ? RGBQUAD{9, 8, 7, 0} : RGBQUAD{200, 200, 200, 0};
    });
    CPicture turned;
    ASSERT_TRUE(picture.Rotate(30, &turned));
    // The turned corners span 100 cos 30 + 50 sin 30 = 111.6 by 100 sin 30 + 50 cos 30 = 93.3.
    EXPECT_EQ(turned.GetWidth(), 112u);
    // Fractions are rounded up so that the turned corners still fit: 93.3 gives 94.
    EXPECT_EQ(turned.GetHeight(), 94u);
    // Corners of the turned canvas lie outside the picture: pixel (0, 0)'s colour.
    EXPECT_EQ(turned.GetPixelColor(0, 0), (RGBQUAD{9, 8, 7, 0}));
    EXPECT_EQ(turned.GetPixelColor(long(turned.GetWidth()) - 1, long(turned.GetHeight()) - 1), (RGBQUAD{9, 8, 7, 0}));
    // With a transparent colour set, outside pixels take it.
    picture.SetTransIndex(0);
    picture.SetTransColor(RGBQUAD{1, 2, 3, 0});
    ASSERT_TRUE(picture.Rotate(30));
    EXPECT_EQ(picture.GetPixelColor(0, 0), (RGBQUAD{1, 2, 3, 0}));
    // The middle stays inside the picture however it is turned, so it keeps the picture's own
    // colour.
    EXPECT_EQ(picture.GetPixelColor(long(picture.GetWidth()) / 2, long(picture.GetHeight()) / 2),
              (RGBQUAD{200, 200, 200, 0}));
}

TEST(Geometry, NearestResampleTakesTruncatedSourcePositions) {
    const struct { uint32_t w, h, newW, newH; } cases[] = {{7, 5, 3, 2}, {3, 2, 7, 5}, {10, 3, 4, 9}};
    for (uint32_t bpp : kDepths)
        for (const auto& c : cases) {
            CPicture picture = MakeTaggedPicture(c.w, c.h, bpp);
            // Mode 1 takes single pixels without blending, so no new colours arise and each depth
            // can stay.
            ASSERT_TRUE(picture.Resample(c.newW, c.newH, 1));
            ASSERT_EQ(picture.GetWidth(), c.newW);
            ASSERT_EQ(picture.GetHeight(), c.newH);
            ASSERT_EQ(picture.GetBpp(), bpp);
            // Multiplying before the integer division gives the truncated position. From 7 to 3
            // columns, x = 0, 1, 2 read 0, 7 / 3 = 2 and 14 / 3 = 4; from 3 to 7, the columns read
            // are 0, 0, 0, 1, 1, 2, 2.
            ExpectMoved(picture, bpp, [&](long x, long y) { return At(x * c.w / c.newW, y * c.h / c.newH); });
        }
}

TEST(Geometry, ResampleRefusesEmptySizesAndKeepsThePicture) {
    CPicture picture = MakeTaggedPicture(4, 4, 24);
    for (auto [w, h] : {std::pair{0L, 5L}, {5L, 0L}, {-3L, 4L}}) {
        EXPECT_FALSE(picture.Resample(w, h, 1));
        EXPECT_STRNE(picture.GetLastError(), "");
    }
    EXPECT_EQ(picture.GetWidth(), 4u);
    ExpectMoved(picture, 24, At);
}

TEST(Geometry, InterpolatingResampleKeepsFlatAreasAndAveragesOnShrink) {
    for (int mode : {0, 2}) {
        for (auto [w, h] : {std::pair{37u, 23u}, {5u, 3u}, {1u, 1u}}) {
            // Blending equal colours must return that colour, so weights that don't add up to one
            // would show, as would a rounding error of a single level.
            CPicture flat = MakeColourPicture(19, 11, [](long, long) { return RGBQUAD{10, 128, 250, 0}; });
            ASSERT_TRUE(flat.Resample(w, h, mode));
            for (long y = 0; y < long(h); ++y)
                for (long x = 0; x < long(w); ++x)
                    ASSERT_EQ(flat.GetPixelColor(x, y), (RGBQUAD{10, 128, 250, 0})) << mode << " " << w;
        }
        // A one-pixel checkerboard shrunk to a third is an even grey: every source pixel counts.
        CPicture board = MakeColourPicture(96, 96, [](long x, long y) { return Grey((x + y) % 2 ? 255 : 0); });
        // Taking single pixels would read source (3x, 3y) and give pure black or white.
        ASSERT_TRUE(board.Resample(32, 32, mode));
        // The outer 4 pixels are left out, as pixels near the border lack neighbours on one side.
        for (long y = 4; y < 28; ++y)
            for (long x = 4; x < 28; ++x) ASSERT_NEAR(board.GetPixelColor(x, y).rgbGreen, 127.5, 8) << mode;
    }
}

TEST(Geometry, InterpolatingResampleFollowsARampAcrossTheMiddle) {
    // Level 8x: halving centres output i on source position 2i + 0.5, level 16i + 4.
    for (int mode : {0, 2}) {
        CPicture ramp = MakeColourPicture(32, 8, [](long x, long) { return Grey(uint8_t(8 * x)); });
        ASSERT_TRUE(ramp.Resample(16, 4, mode));
        // Output 2 lies halfway between source columns 4 and 5, levels 32 and 40, which gives 36 =
        // 16 * 2 + 4. The two columns at each end are left out, since the ramp stops there.
        for (long x = 2; x < 14; ++x) ASSERT_EQ(ramp.GetPixelColor(x, 1).rgbRed, 16 * x + 4) << mode << " at " << x;
    }
}

TEST(Geometry, InterpolatingResampleRaisesColourPalettesButKeepsGreys) {
    CPicture colours = MakeTaggedPicture(8, 8, 4);
    // Blends of palette colours need not be in the palette, so the result has to be 24-bit.
    ASSERT_TRUE(colours.Resample(4, 4, 0));
    EXPECT_EQ(colours.GetBpp(), 24u);
    const RGBQUAD colour = colours.GetPixelColor(1, 1);
    // Unequal channels show that the colours were not turned to grey.
    EXPECT_NE(colour.rgbRed, colour.rgbGreen);

    CPicture greys = MakeTaggedPicture(8, 8, 8);
    // Blends of greys are greys again, which an 8-bit grey palette can hold, so the depth stays.
    greys.SetGrayPalette();
    ASSERT_TRUE(greys.Resample(16, 16, 2));
    EXPECT_EQ(greys.GetBpp(), 8u);
    EXPECT_TRUE(greys.IsGrayScale());
}

TEST(Geometry, CropCountsRowsFromTheTopAndClips) {
    for (uint32_t bpp : kDepths) {
        CPicture picture = MakeTaggedPicture(9, 6, bpp);
        // Rows 1-2 from the top are rows 4-3 from the bottom.
        ASSERT_TRUE(picture.Crop(3, 1, 7, 2));
        ASSERT_EQ(picture.GetWidth(), 5u);
        ASSERT_EQ(picture.GetHeight(), 2u);
        // The last kept row, 2 from the top, becomes row 0. It is row 6 - 1 - 2 = 3 from the
        // bottom, hence y + 3.
        ExpectMoved(picture, bpp, [](long x, long y) { return At(x + 3, y + 3); });
    }
    CPicture picture = MakeTaggedPicture(9, 6, 24);
    // Bounds beyond the picture are cut back to it, so nothing is removed here.
    ASSERT_TRUE(picture.Crop(-5, -5, 100, 100));
    EXPECT_EQ(picture.GetWidth(), 9u);
    EXPECT_EQ(picture.GetHeight(), 6u);
    // Refused, as the box holds nothing of the picture; the next one has its right bound left of
    // its left bound.
    EXPECT_FALSE(picture.Crop(20, 0, 30, 3));
    EXPECT_FALSE(picture.Crop(4, 3, 2, 5));
    EXPECT_EQ(picture.GetWidth(), 9u);
}

TEST(Geometry, CropInPlaceAndIntoADestinationAgree) {
    // 2003 columns: a large picture whose rows have padding, cut where rows are moved over each other.
    for (const uint32_t width : {37u, 2003u}) {
        for (uint32_t bpp : kDepths) {
            CPicture picture = MakeTaggedPicture(width, 29, bpp);
            ASSERT_TRUE(picture.AlphaCreate());
            // Alpha is tagged with the coordinates swapped, and the check below has to use the
            // same order.
            for (long y = 0; y < 29; ++y)
                for (long x = 0; x < long(width); ++x) picture.AlphaSet(x, y, Tag(y, x));
            const SPoint triangle[] = {{2, 2}, {30, 5}, {10, 25}};
            ASSERT_TRUE(picture.SelectionAddPolygon(triangle, 3));
            CPicture into;
            // The destination call has to come first, since the in-place crop after it changes the
            // picture.
            ASSERT_TRUE(picture.Crop(5, 3, 31, 20, &into));
            ASSERT_TRUE(picture.Crop(5, 3, 31, 20));
            // Rows 3-20 from the top of 29 are rows 25-8 from the bottom.
            for (const CPicture* result : {&picture, &into}) {
                ASSERT_EQ(result->GetWidth(), 27u);
                ASSERT_EQ(result->GetHeight(), 18u);
                ExpectMoved(*result, bpp, [](long x, long y) { return At(x + 5, y + 8); });
                for (long y = 0; y < 18; ++y)
                    for (long x = 0; x < 27; ++x) ASSERT_EQ(result->AlphaGet(x, y), Tag(y + 8, x + 5));
                // The triangle starts left of column 5 and below row 8, so its box is cut to 0 on
                // both sides. Its tip at source row 25 becomes 25 - 8 = 17, the last row.
                EXPECT_EQ(result->SelectionGetBox().left, 0);
                EXPECT_EQ(result->SelectionGetBox().bottom, 0);
                EXPECT_EQ(result->SelectionGetBox().top, 17);
            }
            // Same bytes, row padding included.
            EXPECT_EQ(PictureToDib(picture), PictureToDib(into)) << bpp;
        }
    }
}

TEST(Geometry, CancelledOperationsLeaveThePicture) {
    CPicture picture = MakeTaggedPicture(300, 200, 24);
    // The request stays in force until it is cleared below, so it stops both calls. The picture
    // must keep its size and its pixels, with no half-done result in it.
    picture.RequestCancel(true);
    EXPECT_FALSE(picture.Rotate(12.345f));
    EXPECT_FALSE(picture.Resample(150, 100, 2));
    EXPECT_EQ(picture.GetWidth(), 300u);
    ExpectMoved(picture, 24, At);
    picture.RequestCancel(false);
    ASSERT_TRUE(picture.Resample(150, 100, 0));
    EXPECT_EQ(picture.GetProgress(), 100);
}

TEST(Geometry, EmptyPictureIsRefused) {
    // Without pixels there is nothing to move or sample, so each operation returns false, and a
    // reason can be read afterwards.
    CPicture empty;
    EXPECT_FALSE(empty.Mirror());
    EXPECT_FALSE(empty.Rotate(10));
    EXPECT_FALSE(empty.Resample(10, 10, 0));
    EXPECT_FALSE(empty.Crop(0, 0, 1, 1));
    EXPECT_STRNE(empty.GetLastError(), "");
}
