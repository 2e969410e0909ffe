/*
 * Checks the oval, circle, square and triangle shapes against worked pixel positions and, for the
 * oval, against a plain per-pixel version of its formula. Oval, circle and triangle hand their
 * result over in a new picture, while the square changes its input and leaves the output pointer
 * null. Row 0 is the bottom row throughout, which decides which corner supplies the outside colour
 * and which way the triangle points. A further test runs shapes on dirtied, reused buffers to show
 * that no canvas byte is left unwritten.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "effects/shapes.h"
#include "fixtures.h"

namespace {

TEST(SquareToDisc, SendsPointsToTheSquareOfTheirRadius) {
    struct Case {
        float x, y, a, b;
    };
    // The point is scaled by its radius over its larger coordinate: (4, 3) has radius 5, so the
    // factor 5/4 gives (5, 3.75). Points on an axis stay put, and the origin, where that quotient
    // would be 0/0, must still give (0, 0).
    for (const Case& c : {Case{0, 0, 0, 0}, Case{3, 0, 3, 0}, Case{0, -2, 0, -2}, Case{1, 1, 1.4142135f, 1.4142135f},
                          Case{-25, -25, -35.355339f, -35.355339f}, Case{4, 3, 5, 3.75f}}) {
        const SDiscPoint p = SquareToDisc(c.x, c.y);
        EXPECT_FLOAT_EQ(p.a, c.a) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(p.b, c.b) << c.x << "," << c.y;
    }
}

TEST(Oval, KeepsTheCentreAndShowsTheOutsideColourBeyondTheEllipse) {
    CPicture source = PatternPicture(100, 50);
    // White in the bottom-left pixel makes the outside colour easy to recognise in the corners.
    source.SetPixelColor(0, 0, Rgb(255, 255, 255));
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(OvalShape(source, out).Ok());
    ASSERT_EQ(out->GetWidth(), 100u);
    EXPECT_EQ(PixelAt(*out, 50, 25), PixelAt(source, 50, 25));
    // Corners look up points outside the picture: its bottom-left pixel.
    for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 49}, {99, 49}})
        EXPECT_EQ(PixelAt(*out, x, y), Rgb(255, 255, 255));
    // Along the middle row the picture is stretched out to the edges.
    EXPECT_EQ(PixelAt(*out, 0, 25), PixelAt(source, 0, 25));
}

// The oval worked out pixel by pixel, as its formula reads.
CPicture FormulaOval(const CPicture& source) {
    CPicture canvas(source, false);
    const float cx = float(source.GetWidth() * 0.5), cy = float(source.GetHeight() * 0.5);
    // Height over width squeezes x so that the ellipse becomes a circle for SquareToDisc; the
    // lookup divides by it again to return to source columns.
    const float aspect = float(double(source.GetHeight()) / source.GetWidth());
    for (long y = 0; y < long(source.GetHeight()); ++y)
        for (long x = 0; x < long(source.GetWidth()); ++x) {
            // On a 100 x 50 picture the corner (0, 0) becomes (-25, -25), then about (-35.4,
            // -35.4), and so looks up column -20, outside the picture. The conversion to long
            // truncates toward zero, so a result of -0.7 still reads column 0. The casts to float
            // matter as well: a difference in the last bit near a whole number would choose the
            // neighbouring pixel, and the comparison with the effect is exact.
            const SDiscPoint p = SquareToDisc(float((float(x) - cx) * aspect), float(float(y) - cy));
            canvas.SetPixelColor(x, y,
                                 source.GetPixelColor(long(double(p.a) / aspect + cx), long(double(p.b) + cy), false));
        }
    return canvas;
}

TEST(Oval, MatchesThePixelByPixelFormulaOnEvenAndOddSizes) {
    // Odd sides put the centre between pixels, 18.5 for a width of 37, and 1 x 3 makes the picture
    // taller than wide with a single column.
    for (auto [w, h] : {std::pair{100u, 50u}, {37u, 23u}, {8u, 9u}, {1u, 3u}, {64u, 64u}}) {
        const CPicture source = PatternPicture(w, h);
        std::unique_ptr<CPicture> out;
        ASSERT_TRUE(OvalShape(source, out).Ok());
        EXPECT_TRUE(SameColours(*out, FormulaOval(source))) << w << " x " << h;
    }
}

TEST(Oval, OutsideIsTheTransparentColourWhenThereIsOne) {
    CPicture source = PatternPicture(20, 20);
    // With a transparent index and colour set, that colour takes the place of the bottom-left
    // pixel outside the oval.
    source.SetTransIndex(0);
    source.SetTransColor(Rgb(1, 2, 3));
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(OvalShape(source, out).Ok());
    EXPECT_EQ(PixelAt(*out, 0, 0), Rgb(1, 2, 3));
}

TEST(Circle, SquashesToTheSmallerSideAndSqueezesIntoTheCircle) {
    CPicture source = PatternPicture(200, 100);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(CircleShape(source, out).Ok());
    // The squash happens on a picture of the circle's own: unlike the square, the circle must
    // leave its input alone.
    EXPECT_TRUE(SameColours(source, PatternPicture(200, 100)));
    ASSERT_EQ(out->GetWidth(), 100u);
    ASSERT_EQ(out->GetHeight(), 100u);
    // The centre comes from the squash's centre: every second column.
    EXPECT_EQ(PixelAt(*out, 50, 50), PixelAt(source, 100, 50));
    // The corner lies outside the circle and shows the bottom-left pixel, which the squash leaves
    // in column 0.
    EXPECT_EQ(PixelAt(*out, 0, 0), PixelAt(source, 0, 0));
}

TEST(Square, SquashesThePictureItselfKeepingEverySecondColumn) {
    CPicture picture = PatternPicture(200, 100);
    const CPicture before = picture;
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(SquareShape(picture, out).Ok());
    // A null output with a good result means that the picture itself was changed, so a caller has
    // to look at both.
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(picture.GetWidth(), 100u);
    ASSERT_EQ(picture.GetHeight(), 100u);
    // Halving the width maps column x to 2x, so column 99 comes from 198; the rows are not scaled.
    for (long x : {0L, 1L, 37L, 99L}) EXPECT_EQ(PixelAt(picture, x, 10), PixelAt(before, 2 * x, 10));
}

TEST(Triangle, RowsNarrowTowardTheTopAndTheRestStaysBlack) {
    const CPicture source = SolidPicture(100, 100, Rgb(9, 9, 9));
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(TriangleShape(source, out).Ok());
    // A row shows the columns less than n away from centre column 50. At the bottom n is 50, which
    // leaves out column 0 and paints 1 to 99; on row 99 no column is left.
    EXPECT_EQ(PixelAt(*out, 0, 0), kBlack);
    for (long x = 1; x < 100; ++x) ASSERT_EQ(PixelAt(*out, x, 0), Rgb(9, 9, 9)) << x;
    for (long x = 0; x < 100; ++x) ASSERT_EQ(PixelAt(*out, x, 99), kBlack) << x;
    // Half way up, n = 25: columns 26 to 74.
    EXPECT_EQ(PixelAt(*out, 25, 50), kBlack);
    EXPECT_EQ(PixelAt(*out, 26, 50), Rgb(9, 9, 9));
    EXPECT_EQ(PixelAt(*out, 74, 50), Rgb(9, 9, 9));
    EXPECT_EQ(PixelAt(*out, 75, 50), kBlack);
}

TEST(Triangle, CompressesEachRowTowardTheCentre) {
    const CPicture source = PatternPicture(100, 100);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(TriangleShape(source, out).Ok());
    // Row 50: n = 25, so canvas column 50 - k shows source column 50 - trunc(k · 50 / 25).
    for (long k = 0; k < 25; ++k) {
        // The factor 50 / 25 doubles the distance from the centre: for k = 24, canvas columns 26
        // and 74 show source columns 2 and 98.
        EXPECT_EQ(PixelAt(*out, 50 - k, 50), PixelAt(source, 50 - 2 * k, 50)) << k;
        EXPECT_EQ(PixelAt(*out, 50 + k, 50), PixelAt(source, 50 + 2 * k, 50)) << k;
    }
}

TEST(Shapes, TinyAndPalettePicturesWork) {
    for (uint32_t w : {1u, 2u, 3u})
        for (uint32_t h : {1u, 2u}) {
            CPicture picture = PatternPicture(w, h);
            std::unique_ptr<CPicture> out;
            EXPECT_TRUE(OvalShape(picture, out).Ok());
            EXPECT_TRUE(CircleShape(picture, out).Ok());
            EXPECT_TRUE(TriangleShape(picture, out).Ok());
            // Comes last because it squashes the picture in place, and the other shapes should see
            // the full w x h.
            EXPECT_TRUE(SquareShape(picture, out).Ok());
        }
    CPicture palette(8, 8, 8);
    palette.SetPaletteColor(3, Rgb(0, 200, 0));
    palette.SetPixelIndex(4, 4, 3);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(OvalShape(palette, out).Ok());
    EXPECT_EQ(out->GetBpp(), 8u);
    // The centre maps to itself, so the index written at (4, 4) must come back unchanged on the
    // 8-bit canvas.
    EXPECT_EQ(out->GetPixelIndex(4, 4), 3);
}

// Oval, circle and triangle write every canvas pixel, so their canvases may be buffers that an
// earlier picture gave back: the results must not show what that picture held.
TEST(Shapes, CanvasesFromReusedBuffersComeOutAsFromFreshOnes) {
    using CShape = CEffectResult (*)(CPicture&, std::unique_ptr<CPicture>&);
    // Lambdas without captures convert to the one pointer type, whatever parameter types the shape
    // functions declare themselves.
    const std::pair<const char*, CShape> shapes[] = {
        {"oval", [](CPicture& p, std::unique_ptr<CPicture>& out) { return OvalShape(p, out); }},
        {"circle", [](CPicture& p, std::unique_ptr<CPicture>& out) { return CircleShape(p, out); }},
        {"triangle", [](CPicture& p, std::unique_ptr<CPicture>& out) { return TriangleShape(p, out); }}};
    std::vector<CPicture> sources{PatternPicture(1001, 700), CPicture(1500, 800, 8)};
    // Taken once the vector is complete, since growing it later could move the pictures and leave
    // the reference dangling.
    CPicture& palette = sources.back();
    // All 256 entries differ, so a colour matched back to the palette has one exact index. The
    // indices written below wrap at 256: x + y = 300 gives 44.
    for (uint32_t i = 0; i < 256; ++i) palette.SetPaletteColor(uint8_t(i), Rgb(uint8_t(i), uint8_t(255 - i), 7));
    for (uint32_t y = 0; y < 800; ++y)
        for (uint32_t x = 0; x < 1500; ++x) palette.SetPixelIndex(x, y, uint8_t(x + y));
    for (CPicture& source : sources) {
        for (const auto& [name, shape] : shapes) {
            // On a palette canvas every pixel is matched to the palette: slow, and only the
            // triangle, which clears what it leaves, writes such canvases in a way of its own.
            if (source.GetBpp() == 8 && std::string(name) != "triangle") continue;
            std::unique_ptr<CPicture> fresh, reused;
            ASSERT_TRUE(shape(source, fresh).Ok()) << name;
            // Created after the fresh result, so that the reference is made before reuse is
            // switched on for this round.
            const CPixelBufferReuse reuse;
            {
                // Two given back: the circle's squashed picture takes one first.
                CPicture dirty(*fresh), more(*fresh);
                // The copies have the size of the finished canvas, and the fill bytes would show
                // up wherever a shape skipped a byte. Both are destroyed at the end of this block,
                // before the shape runs again.
                std::memset(dirty.GetBits(0), 0xAB, dirty.GetImageSize());
                std::memset(more.GetBits(0), 0xCD, more.GetImageSize());
            }
            ASSERT_TRUE(shape(source, reused).Ok()) << name;
            ASSERT_EQ(reused->GetImageSize(), fresh->GetImageSize()) << name;
            // Comparing raw bytes also covers any padding at the row ends, which a pixel
            // comparison would miss.
            EXPECT_EQ(std::memcmp(reused->GetBits(0), fresh->GetBits(0), fresh->GetImageSize()), 0)
                << name << " on " << source.GetBpp() << " bits";
        }
    }
}

// Without pixels there is no width to divide by and no centre to look up, so each shape has to
// report failure through its result.
TEST(Shapes, EmptyPictureFails) {
    CPicture empty;
    std::unique_ptr<CPicture> out;
    EXPECT_FALSE(OvalShape(empty, out).Ok());
    EXPECT_FALSE(CircleShape(empty, out).Ok());
    EXPECT_FALSE(SquareShape(empty, out).Ok());
    EXPECT_FALSE(TriangleShape(empty, out).Ok());
}

}  // namespace
