/*
 * Draws short strings into small pictures and judges the result by which pixels changed, so the
 * checks rest on positions, counts and comparisons and not on exact glyph shapes. Most tests go
 * through a helper that paints on a blank white picture, then compares it with the untouched copy
 * and reduces the difference to a bounding box and a pixel count. Picture rows count from the
 * bottom while boxes and text positions count from the top, so the comparison turns rows over once
 * and the tests then work in rows from the top.
 */
#include <climits>

#include "kit/fixtures.h"
#include "kit/picture.h"
#include "kit/text.h"
#include "test_support.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRedInk = RGB(255, 0, 0);

CPicture White(uint32_t width, uint32_t height) {
    return MakeColourPicture(width, height, [](long, long) { return RGBQUAD{255, 255, 255, 0}; });
}

// The box (columns left to right, rows from the top) of the pixels that differ between two pictures.
struct SInk {
    // These start values form an empty box: the first differing pixel sets all four edges through
    // min and max. Without ink the edges mean nothing, so check count before reading them.
    long left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    long Height() const { return bottom - top + 1; }
};

// Both pictures must have the same size, since the loops take their limits from the first.
SInk InkBetween(const CPicture& before, const CPicture& after) {
    SInk ink;
    const long height = long(before.GetHeight());
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < long(before.GetWidth()); ++x) {
            if (before.GetPixelColor(x, y) == after.GetPixelColor(x, y)) continue;
            // GetPixelColor counts rows from the bottom: in a picture 80 high, y = 20 is row 59
            // from the top.
            const long top = height - 1 - y;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, top);
            ink.bottom = std::max(ink.bottom, top);
            ++ink.count;
        }
    return ink;
}

// Places the text's bottom left corner at column 10, row 60 from the top, and reports the ink. The
// finished picture is copied to result on request, for tests that compare whole pictures.
SInk Draw(const std::string& text, long height, const std::string& face = "", long weight = 400, bool underline = false,
          CPicture* result = nullptr) {
    const CPicture before = White(200, 80);
    CPicture picture(before);
    EXPECT_TRUE(picture.DrawText(10, 60, text, kBlack, face, height, weight, false, underline))
        << picture.GetLastError();
    if (result) *result = picture;
    return InkBetween(before, picture);
}

}  // namespace

TEST(Text, NegativeHeightIsTheCharacterAndPositiveTheCell) {
    STextExtent character, cell;
    ASSERT_TRUE(MeasureTextExtent("Hg", "", -20, 400, false, character));
    ASSERT_TRUE(MeasureTextExtent("Hg", "", 20, 400, false, cell));
    EXPECT_NEAR(static_cast<double>(cell.height), 20, 1);
    // A font height of -20 asks for characters of 20 units without the internal leading, so the
    // whole cell comes out taller than 20.
    EXPECT_GT(character.height, cell.height);
    EXPECT_GT(character.width, cell.width);
    EXPECT_GT(Draw("H", -20).Height(), Draw("H", 20).Height());
    EXPECT_GT(Draw("H", 0).count, 0);  // a default size
}

TEST(Text, InkStaysInsideTheBoxAboveItsBottomLeftCorner) {
    STextExtent extent;
    ASSERT_TRUE(MeasureTextExtent("Wg|", "", -24, 400, false, extent));
    const SInk ink = Draw("Wg|", -24);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, 10);
    // The extra height is slack for the right edge only. The top is held tightly: with a cell of
    // 28 rows, ink may start no higher than row 33.
    EXPECT_LT(ink.right, 10 + extent.width + extent.height);
    EXPECT_LE(ink.bottom, 60);
    EXPECT_GT(ink.top, 60 - extent.height);
    EXPECT_GT(ink.bottom, 60 - 8);  // the descender reaches near the bottom row
}

TEST(Text, AMissingFaceFallsBackToTheDefaultSansFont) {
    CPicture fallback, standard;
    const SInk missing = Draw("Kestrix", -18, "No Such Face Anywhere 123", 400, false, &fallback);
    Draw("Kestrix", -18, "", 400, false, &standard);
    // Two blank pictures would also compare equal, so the text must first be shown to have left
    // ink.
    ASSERT_GT(missing.count, 0);
    EXPECT_EQ(InkBetween(fallback, standard).count, 0);
}

TEST(Text, OnlyInkedPixelsChangeAndFullInkTakesTheColourExactly) {
    // The picture's own pattern survives between the strokes; the weight and underline add ink.
    const CPicture before =
        MakeColourPicture(120, 40, [](long x, long y) { return Grey(uint8_t((x * 5 + y * 3) % 200)); });
    CPicture picture(before);
    ASSERT_TRUE(picture.DrawText(5, 30, "I", kRedInk, "", -30, 400, false, false));
    const SInk ink = InkBetween(before, picture);
    long full = 0;
    for (long y = 0; y < 40; ++y)
        for (long x = 0; x < 120; ++x) {
            const RGBQUAD now = picture.GetPixelColor(x, y), was = before.GetPixelColor(x, y);
            if (now == was) continue;
            // RGBQUAD lists blue, green, red, so this value is pure red: a pixel the stroke covers
            // completely.
            full += now == RGBQUAD{0, 0, 255, 0};
            EXPECT_GE(now.rgbRed, was.rgbRed);
        }
    EXPECT_GT(full, 20);  // the stem of the I
    EXPECT_LT(ink.right - ink.left, 10);
    EXPECT_GT(Draw("I", -30, "", 700).count, Draw("I", -30).count);
    // The underline runs on past the narrow stem, which moves the right edge of the ink.
    EXPECT_GT(Draw("I", -30, "", 400, true).right, Draw("I", -30).right);
}

TEST(Text, PalettePicturesTakeTheNearestEntries) {
    CPicture picture(60, 30, 4);
    picture.SetStdPalette();
    picture.SetPixelIndex(0, 0, 15);
    ASSERT_TRUE(picture.DrawText(2, 25, "M", RGB(255, 0, 0), "", -24, 700, false, false));
    long red = 0;
    for (long y = 0; y < 30; ++y)
        for (long x = 0; x < 60; ++x) red += picture.GetPixelIndex(x, y) == 9;
    EXPECT_GT(red, 30);
}

TEST(Text, AlphaRefusalsAndExtremes) {
    CPicture picture = White(40, 30);
    ASSERT_TRUE(picture.AlphaCreate());
    // Alpha is cleared before drawing so that the opaque pixels counted below must come from the
    // text.
    picture.AlphaClear();
    ASSERT_TRUE(picture.DrawText(2, 25, "O", kBlack, "", -20, 400, false, false, true));
    long opaque = 0;
    for (long y = 0; y < 30; ++y)
        for (long x = 0; x < 40; ++x) opaque += picture.AlphaGet(x, y) == 255;
    EXPECT_GT(opaque, 10);

    const CPicture before(picture);
    // Empty text counts as success and leaves the picture alone, whereas a picture without pixels
    // refuses even valid text.
    EXPECT_TRUE(picture.DrawText(2, 25, "", kBlack, "", -20, 400, false, false));
    EXPECT_EQ(InkBetween(before, picture).count, 0);
    EXPECT_FALSE(CPicture().DrawText(0, 0, "x", kBlack, "", -20, 400, false, false));
    // Sizes and places beyond reason are refused or draw nothing, without running out of memory.
    EXPECT_FALSE(picture.DrawText(0, 20, std::string(2000, 'W'), kBlack, "", -30000, 400, false, false));
    EXPECT_STRNE(picture.GetLastError(), "");
    // Adding a glyph offset to LONG_MAX would overflow, so this checks that far-off positions are
    // handled without failing.
    EXPECT_TRUE(picture.DrawText(LONG_MIN, LONG_MAX, "x", kBlack, "", -20, 400, false, false));
    EXPECT_TRUE(picture.DrawText(-5, 2, "Wide", kBlack, "", -20, 400, false, false));  // cut at the edges
}
