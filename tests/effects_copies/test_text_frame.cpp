/*
 * Checks where a caption lands on a picture and what its pixels look like. TextFramePosition is
 * tested on its own with given text sizes, then DrawTextFrame paints real text and InkOf finds the
 * box of the changed pixels. Font metrics are not fixed in advance, so the drawing tests compare
 * against a caption drawn with room to spare, or against MeasureTextExtent, and allow some slack.
 * Pictures count rows from the bottom while the frame's edges are measured from the top, so rows
 * are flipped before they are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "effects/text_frame.h"
#include "fixtures.h"
#include "kit/text.h"

namespace {

// One row of the table: the frame's settings, the measured text and the picture size, then the
// expected corner. y is the bottom row of the text box counted from the top, so a box on rows 5 to
// 24 gives 24.
struct PositionCase {
    int position;
    int horizontal, vertical;
    long textWidth, textHeight;
    uint32_t w, h;
    long x, y;
};

class TextPositionTest : public ::testing::TestWithParam<PositionCase> {};

// The place is column position % 3 and row position / 3. On the right, x is 200 - 10 - 50 = 140;
// in the middle, y is (100 - 20) / 2 + 19 = 59. Places outside 0 to 8 give (0, 0) whatever the
// edges are.
TEST_P(TextPositionTest, PlacesTheBoxCornerFromTheMeasuredText) {
    const PositionCase c = GetParam();
    STextFrame frame;
    frame.position = c.position;
    frame.edgeHorizontal = c.horizontal;
    frame.edgeVertical = c.vertical;
    // The extra parentheses around SPoint are needed because the macro would otherwise split its
    // arguments at the comma inside the braces.
    EXPECT_EQ(TextFramePosition(frame, STextExtent{c.textWidth, c.textHeight}, c.w, c.h), (SPoint{c.x, c.y}));
}

// Text 50 wide and 20 high on a 200 x 100 picture, 10 from the vertical and 5 from the horizontal edges:
// x 10, 75 or 140; the box's rows 5-24, 40-59 or 75-94.
INSTANTIATE_TEST_SUITE_P(Table, TextPositionTest,
                         ::testing::Values(PositionCase{0, 10, 5, 50, 20, 200, 100, 10, 24},
                                           PositionCase{1, 10, 5, 50, 20, 200, 100, 75, 24},
                                           PositionCase{2, 10, 5, 50, 20, 200, 100, 140, 24},
                                           PositionCase{3, 10, 5, 50, 20, 200, 100, 10, 59},
                                           PositionCase{4, 10, 5, 50, 20, 200, 100, 75, 59},
                                           PositionCase{5, 10, 5, 50, 20, 200, 100, 140, 59},
                                           PositionCase{6, 10, 5, 50, 20, 200, 100, 10, 94},
                                           PositionCase{7, 10, 5, 50, 20, 200, 100, 75, 94},
                                           PositionCase{8, 10, 5, 50, 20, 200, 100, 140, 94},
                                           // Text wider than the picture overhangs both sides evenly.
                                           PositionCase{4, 0, 0, 120, 20, 100, 100, -10, 59},
                                           PositionCase{9, 20, 20, 50, 20, 200, 100, 0, 0},
                                           PositionCase{-1, 20, 20, 50, 20, 200, 100, 0, 0}));

// The painted pixels' box, with rows counted from the top; empty when nothing was painted.
struct InkBox {
    long left = 0, top = 0, right = -1, bottom = -1;
    long count = 0;
};

// Starts with an inverted box, left and top past the far sides and right and bottom at -1, so the
// first painted pixel sets all four through min and max. If nothing is painted the box stays
// inverted; count is then 0 and the other fields mean nothing.
InkBox InkOf(const CPicture& picture, RGBQUAD background) {
    InkBox ink{long(picture.GetWidth()), long(picture.GetHeight()), -1, -1, 0};
    for (long y = 0; y < long(picture.GetHeight()); ++y)
        for (long x = 0; x < long(picture.GetWidth()); ++x) {
            if (PixelAt(picture, x, y) == background) continue;
            // Turns the bottom-up y into a row from the top: with a height of 300, y = 299 is row
            // 0.
            const long row = long(picture.GetHeight()) - 1 - y;
            ink = {std::min(ink.left, x), std::min(ink.top, row), std::max(ink.right, x), std::max(ink.bottom, row),
                   ink.count + 1};
        }
    return ink;
}

// "Summer 2026" at the nine places, with a cell height (positive) and a character height
// (negative): the whole caption lands on the picture, on the side its place names.
TEST(TextFrame, EveryPlaceShowsTheWholeCaptionWhereItsNameSays) {
    const RGBQUAD white = Rgb(255, 255, 255);
    for (const long height : {40L, -40L}) {
        STextFrame frame;
        frame.text = "Summer 2026";
        frame.height = height;
        frame.colour = RGB(0, 0, 0);
        frame.edgeHorizontal = 20;
        frame.edgeVertical = 20;
        // The caption alone, on a picture with room to spare, is what every place must show.
        CPicture roomy = SolidPicture(1000, 300, white);
        frame.position = 4;
        ASSERT_TRUE(DrawTextFrame(roomy, frame).Ok());
        const InkBox whole = InkOf(roomy, white);
        // Guards the comparisons below, which would also hold between two pictures without any
        // text.
        ASSERT_GT(whole.count, 100);
        const long inkWidth = whole.right - whole.left + 1, inkHeight = whole.bottom - whole.top + 1;

        const uint32_t w = 400, h = 300;
        // Place 5, for example, is column 2 and row 1: the right side at middle height.
        for (int position = 0; position < 9; ++position) {
            SCOPED_TRACE("height " + std::to_string(height) + ", position " + std::to_string(position));
            CPicture picture = SolidPicture(w, h, white);
            frame.position = position;
            ASSERT_TRUE(DrawTextFrame(picture, frame).Ok());
            const InkBox ink = InkOf(picture, white);
            // An equal count and an equal box mean that no part was cut off at a picture edge.
            EXPECT_EQ(ink.count, whole.count);
            EXPECT_EQ(ink.right - ink.left + 1, inkWidth);
            EXPECT_EQ(ink.bottom - ink.top + 1, inkHeight);
            // Free columns on both sides of the ink; the subtraction of 1 turns the width into the
            // last column's number.
            const long leftRoom = ink.left, rightRoom = long(w) - 1 - ink.right;
            const long topRoom = ink.top, bottomRoom = long(h) - 1 - ink.bottom;
            // The edge distance applies to the measured text box, and the ink may begin a little
            // inside it, so the room is 20 or slightly more but never less.
            switch (position % 3) {
            case 0:
                EXPECT_GE(leftRoom, 20);
                EXPECT_LT(leftRoom, 30);
                break;
            // Being d pixels off centre changes the difference by 2d, so this allows 5 columns;
            // the vertical check allows 10 rows.
            case 1: EXPECT_LE(std::abs(leftRoom - rightRoom), 10); break;
            default:
                EXPECT_GE(rightRoom, 20);
                EXPECT_LT(rightRoom, 30);
                break;
            }
            switch (position / 3) {
            case 0:
                // Up to 19 extra rows are accepted here, more than at the sides, because the box
                // also has height for parts of letters that this caption does not fill.
                EXPECT_GE(topRoom, 20);
                EXPECT_LT(topRoom, 40);
                break;
            case 1: EXPECT_LE(std::abs(topRoom - bottomRoom), 20); break;
            default:
                EXPECT_GE(bottomRoom, 20);
                EXPECT_LT(bottomRoom, 40);
                break;
            }
        }
    }
}

TEST(TextFrame, PaintsEveryTouchedPixelInTheFullColour) {
    CPicture picture = SolidPicture(200, 100, Rgb(255, 255, 255));
    STextFrame frame;
    frame.text = "Wg";
    frame.height = -40;
    frame.position = 0;
    frame.edgeHorizontal = 10;
    frame.edgeVertical = 30;  // the box's top row on row 30 from the top
    frame.colour = RGB(200, 0, 0);
    const CEffectResult result = DrawTextFrame(picture, frame);
    ASSERT_TRUE(result.Ok()) << result.Error();
    STextExtent extent;
    // Measured with the same text and height as the drawing, to give the box that the ink is held
    // to.
    ASSERT_TRUE(MeasureTextExtent(frame.text, "", frame.height, 0, false, extent));
    long painted = 0;
    for (long y = 0; y < 100; ++y)
        for (long x = 0; x < 200; ++x) {
            const RGBQUAD c = PixelAt(picture, x, y);
            if (c == Rgb(255, 255, 255)) continue;
            // Smoothed edges would leave mixtures of red and white, such as (227, 127, 127), and
            // fail here.
            ASSERT_EQ(c, Rgb(200, 0, 0)) << "blended at " << x << "," << y;
            const long rowFromTop = 99 - y;
            EXPECT_GE(x, 10);
            // Allows one text height beyond the measured width, for strokes that reach past it.
            EXPECT_LT(x, 10 + extent.width + extent.height);
            EXPECT_GE(rowFromTop, 30);
            EXPECT_LT(rowFromTop, 30 + extent.height);
            ++painted;
        }
    // Without this the loop would also pass on a picture where nothing was painted.
    EXPECT_GT(painted, 100);
}

TEST(TextFrame, EmptyTextAndUnknownFaceDrawSafely) {
    CPicture picture = SolidPicture(50, 30, Rgb(1, 2, 3));
    STextFrame frame;
    frame.text = "";
    // Empty text counts as success and leaves the sampled background pixel as it was.
    ASSERT_TRUE(DrawTextFrame(picture, frame).Ok());
    EXPECT_EQ(PixelAt(picture, 25, 10), Rgb(1, 2, 3));
    frame.text = "Hello";
    frame.face = "No Such Face At All, Not Anywhere On This Machine";
    frame.position = 4;
    // A face that is not installed must not turn the drawing into an error.
    EXPECT_TRUE(DrawTextFrame(picture, frame).Ok());
    CPicture empty;
    // The frame is the one that just succeeded, so the failure can only come from the picture
    // without pixels.
    EXPECT_FALSE(DrawTextFrame(empty, frame).Ok());
}

}  // namespace
