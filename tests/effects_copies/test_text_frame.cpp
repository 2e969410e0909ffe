#include <gtest/gtest.h>

#include "effects/text_frame.h"
#include "fixtures.h"
#include "kit/text.h"

namespace {

struct PositionCase {
    int position;
    long height;
    std::string text;
    int horizontal, vertical;
    uint32_t w, h;
    long x, y;
};

class TextPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(TextPositionTest, PlacesTheBoxCorner) {
    const PositionCase c = GetParam();
    STextFrame frame;
    frame.position = c.position;
    frame.height = c.height;
    frame.text = c.text;
    frame.edgeHorizontal = c.horizontal;
    frame.edgeVertical = c.vertical;
    EXPECT_EQ(TextFramePosition(frame, c.w, c.h), (KPoint{c.x, c.y}));
}

INSTANTIATE_TEST_SUITE_P(Table, TextPositionTest,
                         ::testing::Values(PositionCase{7, 12, "Text", 20, 20, 200, 100, 112, 80},
                                           PositionCase{0, -20, "Text", 10, 10, 200, 100, 10, 30},
                                           PositionCase{8, -20, "0123456789", 5, 0, 300, 100, 195, 100},
                                           PositionCase{4, -20, "abcd", 0, 5, 100, 100, 30, 45},
                                           PositionCase{2, 12, "", 7, 3, 50, 40, 43, -9},
                                           // A negative sum halved as an unsigned number lands far to the right.
                                           PositionCase{1, -40, "0123456789", 0, 0, 100, 100, 2147483598, 40},
                                           PositionCase{9, 12, "Text", 20, 20, 200, 100, 0, 0},
                                           PositionCase{-1, 12, "Text", 20, 20, 200, 100, 0, 0},
                                           // Characters, not bytes: "é" is one character of two bytes.
                                           PositionCase{8, 10, "\xC3\xA9t\xC3\xA9", 0, 0, 100, 100, 115, 100}));

TEST(TextFrame, PaintsEveryTouchedPixelInTheFullColour) {
    CPicture picture = SolidPicture(200, 100, Rgb(255, 255, 255));
    STextFrame frame;
    frame.text = "Wg";
    frame.height = -40;
    frame.position = 0;
    frame.edgeHorizontal = 10;
    frame.edgeVertical = 50;  // the box's bottom row on row 90 from the top
    frame.colour = RGB(200, 0, 0);
    const CEffectResult result = DrawTextFrame(picture, frame);
    ASSERT_TRUE(result.Ok()) << result.Error();
    KTextExtent extent;
    ASSERT_TRUE(MeasureTextExtent(frame.text, "", frame.height, 0, false, extent));
    long painted = 0;
    for (long y = 0; y < 100; ++y)
        for (long x = 0; x < 200; ++x) {
            const RGBQUAD c = PixelAt(picture, x, y);
            if (c == Rgb(255, 255, 255)) continue;
            ASSERT_EQ(c, Rgb(200, 0, 0)) << "blended at " << x << "," << y;
            const long rowFromTop = 99 - y;
            EXPECT_GE(x, 10);
            EXPECT_LT(x, 10 + extent.width + extent.height);
            EXPECT_LE(rowFromTop, 90);
            EXPECT_GT(rowFromTop, 90 - extent.height);
            ++painted;
        }
    EXPECT_GT(painted, 100);
}

TEST(TextFrame, EmptyTextAndUnknownFaceDrawSafely) {
    CPicture picture = SolidPicture(50, 30, Rgb(1, 2, 3));
    STextFrame frame;
    frame.text = "";
    ASSERT_TRUE(DrawTextFrame(picture, frame).Ok());
    EXPECT_EQ(PixelAt(picture, 25, 10), Rgb(1, 2, 3));
    frame.text = "Hello";
    frame.face = "No Such Face At All, Not Anywhere On This Machine";
    frame.position = 4;
    EXPECT_TRUE(DrawTextFrame(picture, frame).Ok());
    CPicture empty;
    EXPECT_FALSE(DrawTextFrame(empty, frame).Ok());
}

}  // namespace
