/*
 * Checks the split and rotated-copies effects against slow reference versions that write one pixel
 * at a time. WalkedSplit and AveragedTurnedCopies build the expected canvas from the same source
 * and arguments, and the tests then compare size and colours. Smaller tests pin single columns,
 * rows and grey values worked out by hand, along with counts and gaps at their limits. The
 * reference loops depend on their order of steps, because later writes cover earlier ones and each
 * average builds on the one before.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "effects/copies.h"
#include "fixtures.h"
#include "kit/turn.h"

namespace {

// The split walked literally, column by column and row by row inside a column, writing every
// pixel and border pixel in turn; gaps stop once segments − 1 of them are in.
CPicture WalkedSplit(const CPicture& source, int n, int m, bool border, RGBQUAD c, int g) {
    // n and m must be at least 1 here, since both are divisors; SplitImage does its own clamping
    // of lower counts.
    const long w = source.GetWidth(), h = source.GetHeight();
    const long segW = w / n, segH = h / m;
    CPicture canvas(uint32_t(w + (n - 1) * g + (border ? 4 : 0)), uint32_t(h + (m - 1) * g + (border ? 4 : 0)), 24);
    // cx counts the columns since the last gap and outX is where the current one lands; cy and
    // outY do the same for rows.
    long outX = 0, cx = 0, gapsX = 0;
    for (long sx = 0; sx < w; ++sx) {
        // mY trails outY by one row and starts at -1, so the side borders drawn through it sit one
        // row below the pixel being written.
        long outY = 0, mY = -1, cy = 0, gapsY = 0;
        // Decided before the column is drawn, but the gap follows it: with 100 columns in 2
        // segments, cx reaches 50 at column 50, which still belongs to the first segment. The
        // first segment thus gets 51 columns and the second 49.
        const bool gapAfter = cx == segW && gapsX < n - 1;
        for (long sy = 0; sy < h; ++sy) {
            // With a border the picture starts at column 2, leaving column 1 for the left border
            // line.
            if (sx == 0 && border) {
                canvas.SetPixelColor(1, outY, c);
                outX = 2;
            }
            const RGBQUAD p = source.GetPixelColor(sx, sy, false);
            // Draws the first and last column of the gap that follows. After the last source
            // column there is no gap, and outX + 1 is the right border.
            if ((gapAfter || sx == w - 1) && border) {
                canvas.SetPixelColor(outX + 1, mY, c);
                canvas.SetPixelColor(outX + g, mY, c);
            }
            // Rows differ from columns: the gap goes in before the current row. With 50 rows in 2
            // segments, rows 0 to 24 come first and row 25 starts after the gap.
            if (cy == segH) {
                cy = 0;
                if (gapsY < m - 1) {
                    ++gapsY;
                    if (border) {
                        // The two border rows are the first and last row of the gap; with a gap of
                        // 1 they are the same row.
                        canvas.SetPixelColor(outX, outY, c);
                        canvas.SetPixelColor(outX, outY + g - 1, c);
                    }
                    outY += g;
                    mY += g;
                }
            }
            canvas.SetPixelColor(outX, outY, p);
            ++outY, ++mY, ++cy;
        }
        // Runs after the column's pixels, so the border covers the source pixel that was just
        // written to row 0.
        if (border) canvas.SetPixelColor(outX, 0, c);
        if (cx == segW) {
            // The counter restarts even when the gaps are used up, so leftover columns simply
            // follow on without another gap.
            cx = 0;
            if (gapAfter) {
                ++gapsX;
                outX += g;
            }
        }
        ++outX, ++cx;
    }
    return canvas;
}

struct SplitCase {
    uint32_t w, h;
    int n, m;
    bool border;
    int gap;
};

// GoogleTest finds this overload through the type of its argument and uses it to name a failing
// case in words instead of raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h << " in " << c.n << "x" << c.m << " segments, gap " << c.gap
        << (c.border ? ", border" : "");
}

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, MatchesTheColumnByColumnWalk) {
    const SplitCase k = GetParam();
    const CPicture source = PatternPicture(k.w, k.h);
    const RGBQUAD c = Rgb(255, 0, 255);
    std::unique_ptr<CPicture> out;
    // The effect takes its border colour as an RGB value while the walk takes an RGBQUAD, hence
    // the conversion of one colour for both.
    ASSERT_TRUE(SplitImage(source, out, {k.n, k.m, k.border, RGBQUADtoRGB(c), k.gap}).Ok());
    const CPicture expected = WalkedSplit(source, k.n, k.m, k.border, c, k.gap);
    ASSERT_EQ(out->GetWidth(), expected.GetWidth());
    ASSERT_EQ(out->GetHeight(), expected.GetHeight());
    for (uint32_t y = 0; y < expected.GetHeight(); ++y)
        for (uint32_t x = 0; x < expected.GetWidth(); ++x)
            ASSERT_EQ(PixelAt(*out, x, y), PixelAt(expected, x, y)) << "pixel " << x << "," << y;
}

// The cases cover leftovers in both directions, gaps of 0, 1 and 2 where border lines meet or
// overlap, and a single pixel. In 5 x 4 with 9 x 7 segments the segment size is 0: the walk puts
// in one gap at the start and then no more, since the counters go from 1 upward and never return
// to 0. The canvas still has room for all 8 column gaps, 5 + 16 + 4 = 25 wide.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTest,
                         ::testing::Values(SplitCase{100, 50, 2, 1, false, 10}, SplitCase{100, 50, 1, 2, false, 10},
                                           SplitCase{40, 30, 3, 2, true, 5}, SplitCase{41, 31, 3, 4, true, 3},
                                           SplitCase{37, 23, 4, 3, true, 0}, SplitCase{20, 20, 2, 2, true, 1},
                                           SplitCase{20, 20, 2, 2, true, 2}, SplitCase{101, 7, 3, 1, false, 4},
                                           SplitCase{5, 4, 9, 7, true, 2}, SplitCase{1, 1, 1, 1, true, 10}));

TEST(Split, PlacesTheSegmentsOfTheWorkedExamples) {
    const CPicture source = PatternPicture(100, 50);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(SplitImage(source, out, {2, 1, false, 0, 10}).Ok());
    ASSERT_EQ(out->GetWidth(), 110u);
    ASSERT_EQ(out->GetHeight(), 50u);
    for (long y : {0L, 49L}) {
        EXPECT_EQ(PixelAt(*out, 50, y), PixelAt(source, 50, y));
        for (long x = 51; x <= 60; ++x) EXPECT_EQ(PixelAt(*out, x, y), kBlack) << x;
        EXPECT_EQ(PixelAt(*out, 61, y), PixelAt(source, 51, y));
        EXPECT_EQ(PixelAt(*out, 109, y), PixelAt(source, 99, y));
    }
    // The earlier result in out is replaced by this one, so the checks below read the new 100 x 60
    // canvas.
    ASSERT_TRUE(SplitImage(source, out, {1, 2, false, 0, 10}).Ok());
    ASSERT_EQ(out->GetHeight(), 60u);
    EXPECT_EQ(PixelAt(*out, 7, 24), PixelAt(source, 7, 24));
    for (long y = 25; y <= 34; ++y) EXPECT_EQ(PixelAt(*out, 7, y), kBlack) << y;
    EXPECT_EQ(PixelAt(*out, 7, 35), PixelAt(source, 7, 25));
    EXPECT_EQ(PixelAt(*out, 7, 59), PixelAt(source, 7, 49));
}

TEST(Split, LeftOverColumnsStayWithTheLastSegment) {
    // 101 columns in 3 segments of 33: the walk would put a third gap after column 99.
    const CPicture source = PatternPicture(101, 2);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(SplitImage(source, out, {3, 1, false, 0, 4}).Ok());
    ASSERT_EQ(out->GetWidth(), 109u);
    // Two gaps of 4 shift the last columns by 8, so source column 100 lands on 108, the last
    // column of the canvas.
    EXPECT_EQ(PixelAt(*out, 108, 1), PixelAt(source, 100, 1));
    EXPECT_EQ(PixelAt(*out, 107, 1), PixelAt(source, 99, 1));
}

TEST(Split, DegenerateCountsAndGapsFailCleanlyOrStayInside) {
    const CPicture source = PatternPicture(3, 2);
    std::unique_ptr<CPicture> out;
    EXPECT_TRUE(SplitImage(source, out, {0, -5, true, 0, 10}).Ok());  // counts below 1 count as 1
    // One segment has no gap, so the width is 3 plus 4 for the border.
    EXPECT_EQ(out->GetWidth(), 7u);
    EXPECT_TRUE(SplitImage(source, out, {3, 2, false, 0, -1}).Ok());  // segments overlap
    // Two gaps of -1 take 2 off the width of 3.
    EXPECT_EQ(out->GetWidth(), 1u);
    // Cleared so that the null check below shows that the failing calls stored nothing.
    out.reset();
    // 199 gaps of -1 would make the width 3 - 199 = -196; in the next call 199 gaps of 1 << 30 go
    // far beyond 32 bits.
    EXPECT_FALSE(SplitImage(source, out, {200, 1, false, 0, -1}).Ok());
    EXPECT_FALSE(SplitImage(source, out, {200, 1, false, 0, 1 << 30}).Ok());
    EXPECT_EQ(out, nullptr);
}

TEST(RotatedCopies, CanvasIsTheDiagonalSquare) {
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(RotatedCopies(PatternPicture(30, 40), out, {3, 25, 0}).Ok());
    EXPECT_EQ(out->GetWidth(), 50u);
    EXPECT_EQ(out->GetHeight(), 50u);
    // Without copies the white colour must not appear: it enters the canvas only through the
    // average with the first copy.
    for (int copies : {0, -3}) {
        ASSERT_TRUE(RotatedCopies(PatternPicture(30, 40), out, {copies, 25, RGB(255, 255, 255)}).Ok());
        EXPECT_EQ(PixelAt(*out, 25, 25), kBlack);
    }
}

// A copy turned about the picture's corner, as the effect turns its copies (kit/turn.h), pixel by pixel.
CPicture TurnedAboutTheCorner(const CPicture& source, float angle) {
    const STurn turn = MakeTurn(angle, source.GetWidth(), source.GetHeight());
    // The position of each turned pixel comes from the same sampler type that the effect uses, so
    // the comparison is about averaging, order and what shows outside the source.
    const CTurnSampler sampler(turn, turn.width);
    CPicture turned(turn.width, turn.height, 24);
    for (uint32_t y = 0; y < turn.height; ++y) {
        const CTurnSampler::SRow row = sampler.Row(y);
        for (uint32_t x = 0; x < turn.width; ++x)
            turned.SetPixelColor(x, y, source.GetPixelColor(sampler.SourceX(row, x), sampler.SourceY(row, x), false));
    }
    return turned;
}

// The effect done the long way: whole copies turned, averaged into the canvas one after another.
CPicture AveragedTurnedCopies(const CPicture& source, int copies, int angle, RGBQUAD colour) {
    const double w = source.GetWidth(), h = source.GetHeight();
    // The diagonal is cut to whole pixels: 331 x 217 has a diagonal of about 395.8 and gives a
    // side of 395.
    const auto side = static_cast<uint32_t>(std::sqrt(w * w + h * h));
    CPicture canvas(side, side, 24);
    float turn = static_cast<float>(angle);
    // The first copy is already turned by the full angle, so 3 copies at 25 degrees stand at 25,
    // 50 and 75. The angle is added up in float, step by step.
    for (int k = 0; k < copies; ++k, turn += static_cast<float>(angle)) {
        const CPicture turned = TurnedAboutTheCorner(source, turn);
        // A turned copy's box and the square canvas differ in size, so the smaller bound keeps
        // reads and writes inside both.
        for (long y = 0; y < std::min<long>(side, turned.GetHeight()); ++y)
            for (long x = 0; x < std::min<long>(side, turned.GetWidth()); ++x) {
                // The background colour is mixed in only where the first copy's box reaches; a
                // pixel first touched by a later copy is averaged with what the canvas already
                // holds.
                const RGBQUAD under = k == 0 ? colour : PixelAt(canvas, x, y), t = PixelAt(turned, x, y);
                canvas.SetPixelColor(
                    x, y,
                    Rgb(uint8_t((under.rgbRed + t.rgbRed) / 2), uint8_t((under.rgbGreen + t.rgbGreen) / 2),
                        uint8_t((under.rgbBlue + t.rgbBlue) / 2)));
            }
    }
    return canvas;
}

TEST(RotatedCopies, EachCopyIsTurnedAboutTheCornerAndAveragedInTurn) {
    // Palette pictures and a transparent colour decide what the corners outside a turned copy show.
    CPicture palette8 = PatternPicture(41, 29);
    ASSERT_TRUE(palette8.DecreaseBpp(8, false));
    palette8.SetTransIndex(3);
    CPicture palette4 = PatternPicture(23, 37), palette1 = PatternPicture(30, 20);
    ASSERT_TRUE(palette4.DecreaseBpp(4, false));
    ASSERT_TRUE(palette1.DecreaseBpp(1, false));
    const CPicture plain = PatternPicture(40, 30);
    // Canvas rows are worked in blocks and tiles of columns: this one spans several of each.
    const CPicture large = PatternPicture(331, 217);
    CPicture transparent = PatternPicture(40, 30);
    transparent.SetTransIndex(0);
    transparent.SetTransColor(Rgb(10, 200, 30));
    // The sources are held by reference, so the pictures above must stay alive and unchanged while
    // the cases run.
    const struct {
        const char* name;
        const CPicture& source;
        int copies, angle;
    } cases[] = {
        {"24-bit quarter turn", plain, 1, 90},
        {"24-bit, transparent", transparent, 3, 25},
        {"8-bit, transparent", palette8, 4, 33},
        {"4-bit", palette4, 2, -70},
        {"1-bit", palette1, 5, 72},
        {"24-bit, larger than a tile", large, 3, 25},
        {"24-bit, larger than a tile, turned the other way", large, 2, -125},
    };
    const RGBQUAD c = Rgb(40, 40, 100);
    for (const auto& test : cases) {
        std::unique_ptr<CPicture> out;
        ASSERT_TRUE(RotatedCopies(test.source, out, {test.copies, test.angle, RGBQUADtoRGB(c)}).Ok()) << test.name;
        EXPECT_TRUE(SameColours(*out, AveragedTurnedCopies(test.source, test.copies, test.angle, c))) << test.name;
    }
}

TEST(RotatedCopies, LaterCopiesWeighMore) {
    // Two copies of a white picture turned by 0 degrees over a black colour: 127 then 191.
    const CPicture white = SolidPicture(6, 8, Rgb(255, 255, 255));
    std::unique_ptr<CPicture> out;
    // The copies stand at 360 and 720 degrees, both whole turns. (0 + 255) / 2 is cut to 127, then
    // (127 + 255) / 2 gives 191, so the last copy makes up half of the result.
    ASSERT_TRUE(RotatedCopies(white, out, {2, 360, 0}).Ok());
    EXPECT_EQ(PixelAt(*out, 3, 3), Rgb(191, 191, 191));
}

}  // namespace
