/*
 * Checks the selection that polygons build up in a picture. Each test adds outlines and then reads
 * single pixels, the number of selected pixels or the bounding box. Outlines count as selected,
 * rows count from the bottom, and further polygons add to what is there until the selection is
 * cleared or deleted. A picture without a selection treats all its pixels as selected, unlike one
 * whose selection is empty.
 */
#include <climits>

#include "kit/picture.h"
#include "test_support.h"

namespace {

long SelectedCount(const CPicture& picture) {
    long count = 0;
    for (long y = 0; y < long(picture.GetHeight()); ++y)
        for (long x = 0; x < long(picture.GetWidth()); ++x) count += picture.SelectionIsInside(x, y);
    return count;
}

}  // namespace

TEST(Selection, ARectangleSelectsItsOutlineAndInside) {
    CPicture picture(40, 30, 24);
    const SPoint square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    ASSERT_TRUE(picture.SelectionClear());
    ASSERT_TRUE(picture.SelectionAddPolygon(square, 4));
    // Both edges belong to the selection, so 10 to 20 is 11 columns and 11 rows.
    EXPECT_EQ(SelectedCount(picture), 11 * 11);
    EXPECT_TRUE(picture.SelectionIsInside(10, 10));
    EXPECT_TRUE(picture.SelectionIsInside(20, 20));
    EXPECT_FALSE(picture.SelectionIsInside(21, 15));
    EXPECT_FALSE(picture.SelectionIsInside(15, 9));
    EXPECT_EQ(picture.SelectionGetBox(), (SRect{10, 20, 20, 10}));
}

TEST(Selection, SelfCrossingPolygonsFillByNonZeroWinding) {
    // A five-pointed star drawn in one stroke: its centre is wound twice and stays selected.
    CPicture picture(101, 101, 8);
    // The box expected below is that of the corners: x from 8 to 92, y from 15 to 95.
    const SPoint star[] = {{50, 95}, {76, 15}, {8, 65}, {92, 65}, {24, 15}};
    ASSERT_TRUE(picture.SelectionAddPolygon(star, 5));
    EXPECT_TRUE(picture.SelectionIsInside(50, 50));
    EXPECT_TRUE(picture.SelectionIsInside(50, 85));  // a point
    EXPECT_FALSE(picture.SelectionIsInside(20, 85));
    EXPECT_EQ(picture.SelectionGetBox(), (SRect{8, 95, 92, 15}));
}

TEST(Selection, TriangleKeepsToItsEdges) {
    CPicture picture(50, 50, 24);
    const SPoint triangle[] = {{0, 0}, {40, 0}, {0, 40}};
    ASSERT_TRUE(picture.SelectionAddPolygon(triangle, 3));
    // The slanted edge runs through the pixels with x + y = 40, which are selected too.
    for (long y = 0; y < 50; ++y)
        for (long x = 0; x < 50; ++x) ASSERT_EQ(picture.SelectionIsInside(x, y), x + y <= 40) << x << "," << y;
}

TEST(Selection, PolygonsAddUpAndAreClippedToThePicture) {
    CPicture picture(20, 10, 24);
    const SPoint left[] = {{-100, -5}, {2, -5}, {2, 3}, {-100, 3}};
    // Far corners must be cut to the picture without overflow. Half of LONG_MAX leaves room for
    // sums and differences of such coordinates.
    const SPoint right[] = {{15, 8}, {LONG_MAX / 2, 8}, {LONG_MAX / 2, LONG_MAX / 2}, {15, LONG_MAX / 2}};
    ASSERT_TRUE(picture.SelectionAddPolygon(left, 4));
    EXPECT_EQ(picture.SelectionGetBox(), (SRect{0, 3, 2, 0}));
    ASSERT_TRUE(picture.SelectionAddPolygon(right, 4));
    // The left polygon keeps columns 0-2 and rows 0-3, 12 pixels; the right one keeps columns
    // 15-19 and rows 8-9, 10 pixels.
    EXPECT_EQ(SelectedCount(picture), 3 * 4 + 5 * 2);
    EXPECT_EQ(picture.SelectionGetBox(), (SRect{0, 9, 19, 0}));

    const SPoint outside[] = {{100, 100}, {120, 100}, {120, 130}};
    ASSERT_TRUE(picture.SelectionClear());
    // Adding a polygon that misses the picture succeeds but selects nothing, and the box stays
    // empty.
    ASSERT_TRUE(picture.SelectionAddPolygon(outside, 3));
    EXPECT_EQ(SelectedCount(picture), 0);
    EXPECT_EQ(picture.SelectionGetBox(), SRect{});
}

TEST(Selection, LifeCycle) {
    CPicture picture(5, 5, 24);
    EXPECT_FALSE(picture.SelectionIsValid());
    EXPECT_TRUE(picture.SelectionIsInside(4, 4));  // no selection: everything counts
    EXPECT_FALSE(picture.SelectionIsInside(5, 0));
    ASSERT_TRUE(picture.SelectionCreate());
    // A new selection is empty, so the count drops from all pixels to none.
    EXPECT_EQ(SelectedCount(picture), 0);
    const SPoint line[] = {{0, 0}, {4, 4}};
    // Two points enclose no area and are refused.
    EXPECT_FALSE(picture.SelectionAddPolygon(line, 2));
    const SPoint corner[] = {{0, 0}, {1, 0}, {0, 1}};
    ASSERT_TRUE(picture.SelectionAddPolygon(corner, 3));
    EXPECT_EQ(SelectedCount(picture), 3);
    ASSERT_TRUE(picture.SelectionDelete());
    EXPECT_FALSE(picture.SelectionIsValid());
    // Deleting, unlike clearing, makes all 25 pixels count as inside again.
    EXPECT_EQ(SelectedCount(picture), 25);
    EXPECT_FALSE(CPicture().SelectionCreate());
}
