// 3D border and indented box.
#include "fixtures.h"

namespace {

// The fixed false selects the bevel drawn around the picture on a new canvas; with true the effect
// changes the source itself and leaves the slot empty.
std::unique_ptr<CPicture> Bevel(CPicture& source, int ox, int oy, int t, COLORREF colour, bool innerLine) {
    std::unique_ptr<CPicture> out;
    const CEffectResult result = Border3D(source, out, {ox, oy, t, colour, false, innerLine});
    EXPECT_TRUE(result.Ok()) << result.Error();
    return out;
}

TEST(Border3D, WorkedExampleGeometry) {
    CPicture source = PatternPicture(100, 80);
    const auto out = Bevel(source, 0, 0, 20, RGB(200, 50, 50), true);
    // The line adds one to each side's total, not two: 100 + 2 * 20 + 1 = 141.
    ASSERT_EQ(out->GetWidth(), 141u);
    ASSERT_EQ(out->GetHeight(), 121u);
    const RGBQUAD black = Rgb(0, 0, 0);
    // The picture starts after the bar and the line, at 20 + 1 = 21.
    EXPECT_EQ(PixelAt(*out, 21, 21), PixelAt(source, 0, 0));
    EXPECT_EQ(PixelAt(*out, 120, 100), PixelAt(source, 99, 79));
    for (long x = 21; x <= 120; ++x) {
        ASSERT_EQ(PixelAt(*out, x, 20), black) << x;
        ASSERT_EQ(PixelAt(*out, x, 101), black) << x;
    }
    // The far line at column 121 overwrites the right bar's innermost column, but only beside the
    // picture; rows 20 and 101 of that column still show the bar.
    for (long y = 21; y <= 100; ++y) {
        ASSERT_EQ(PixelAt(*out, 20, y), black) << y;
        ASSERT_EQ(PixelAt(*out, 121, y), black) << y;
    }
    // This corner lies outside both line runs and outside the bars, so it shows the canvas's own
    // black.
    EXPECT_EQ(PixelAt(*out, 20, 20), black) << "never written";
    // Each bar is one colour per depth: compare with a pixel of the same bar and depth.
    EXPECT_EQ(PixelAt(*out, 121, 20), Rgb(101, 25, 25)) << "right bar, innermost";
    EXPECT_EQ(PixelAt(*out, 121, 101), Rgb(101, 25, 25)) << "right bar, innermost";
    EXPECT_EQ(PixelAt(*out, 20, 101), Rgb(255, 68, 68)) << "upper bar, innermost";
    EXPECT_EQ(PixelAt(*out, 70, 0), Rgb(100, 25, 25)) << "outermost lower row";
    EXPECT_EQ(PixelAt(*out, 70, 120), Rgb(220, 55, 55)) << "outermost upper row";
    // As a float, 0.9 is slightly below its decimal value, so 200 times it falls just short of 180
    // and truncates to 179. A double factor would give 180.
    EXPECT_EQ(PixelAt(*out, 0, 60), Rgb(179, 44, 44)) << "outermost left column: 0.9 in single precision";
    EXPECT_EQ(PixelAt(*out, 140, 60), Rgb(139, 34, 34)) << "outermost right column: 0.7 in single precision";
    EXPECT_EQ(PixelAt(*out, 70, 19), PixelAt(*out, 21, 19)) << "lower bar";
    // The left bar's innermost column runs from row 19 to row 102 between the mitres.
    EXPECT_EQ(PixelAt(*out, 19, 60), PixelAt(*out, 19, 19));
    EXPECT_EQ(PixelAt(*out, 19, 60), PixelAt(*out, 19, 102));
    // Beyond the mitre, column 19 belongs to the lower bar at row 18 and to the upper bar at row
    // 103.
    EXPECT_NE(PixelAt(*out, 19, 60), PixelAt(*out, 19, 18));
    EXPECT_NE(PixelAt(*out, 19, 60), PixelAt(*out, 19, 103));
}

TEST(Border3D, BrightChannelsAreCappedAndMarginsStayBlack) {
    CPicture source = SolidPicture(10, 10, Rgb(5, 5, 5));
    const auto out = Bevel(source, 3, 2, 4, RGB(250, 10, 10), false);
    // Without the line each side takes margin plus thickness, 3 + 4 = 7 across and 2 + 4 = 6 up,
    // which is also where the picture starts.
    ASSERT_EQ(out->GetWidth(), 10u + 2 * 7);
    ASSERT_EQ(out->GetHeight(), 10u + 2 * 6);
    // Row 19 is the outermost upper bar row, the top row 21 less the margin 2. Its factor 1.1
    // takes 250 to 275, capped at 255, and 10 to 11.
    EXPECT_EQ(PixelAt(*out, 12, 21 - 2), Rgb(255, 11, 11));
    for (long y = 0; y < 22; ++y) {
        EXPECT_EQ(PixelAt(*out, 0, y), Rgb(0, 0, 0));
        EXPECT_EQ(PixelAt(*out, 23, y), Rgb(0, 0, 0));
    }
    EXPECT_EQ(PixelAt(*out, 12, 0), Rgb(0, 0, 0));
    EXPECT_EQ(PixelAt(*out, 12, 2), Rgb(125, 5, 5));
    EXPECT_EQ(PixelAt(*out, 7, 6), PixelAt(source, 0, 0)) << "no inner line: the picture at (P, Q)";
}

TEST(Border3D, PaletteSourceGivesAColourCanvas) {
    CPicture source = SolidPicture(6, 6, Rgb(40, 80, 120), 8);
    const auto out = Bevel(source, 0, 0, 3, RGB(200, 100, 0), true);
    EXPECT_EQ(out->GetBpp(), 24u);
    // The picture starts at 3 + 1 = 4, so this is source pixel (1, 1).
    EXPECT_EQ(PixelAt(*out, 5, 5), Rgb(40, 80, 120));
    EXPECT_EQ(PixelAt(*out, 6, 0), Rgb(100, 50, 0));
}

// The in-place bevel as stated, with the step-by-step search for the sample position.
void ReferenceTransparent(CPicture& p, long t) {
    const long w = p.GetWidth(), h = p.GetHeight();
    auto scale = [](RGBQUAD c, double f) {
        // The cap must come before the narrowing to a byte, which would otherwise wrap bright
        // values.
        auto s = [f](int v) { return uint8_t(std::min(255.0, v * f)); };
        return RGBQUAD{s(c.rgbBlue), s(c.rgbGreen), s(c.rgbRed), 0};
    };
    // The column pass shades the bottom rows by 0.65 and the top rows by 1.3. It must run before
    // the row pass, which reads the pixels it has already changed.
    for (long c = 0; c < w; ++c) {
        // The depth shrinks toward both ends, which cuts the mitres: with w 40 and t 9, column 3
        // goes 3 deep and column 38 goes 2 deep.
        const long n = c < t ? c : (c > w - t ? w - c : t);
        for (long k = 0; k <= n; ++k) {
            // The sample is shifted by a third of the remaining depth, so it never lies before c.
            // Going left to right, a shifted sample in this row is read before this pass changes
            // it.
            long s = c + (t - k) / 3;
            // The search shortens the shift until the sample clears the mitre. With w 40, t 9, c
            // 38 and k 0, s starts at 41, stays at 40 for m 1 to 3, and stops at 39 for m 4. The
            // last depth, k == n, keeps its first sample.
            for (long m = k + 1; k < n && s >= w - k && m <= t; ++m) s = c + (t - m) / 3;
            p.SetPixelColor(c, k, scale(p.GetPixelColor(s, k, false), 0.65));
            // Row h - 0 would lie above the picture, so the far side starts at depth 1.
            if (k >= 1) p.SetPixelColor(c, h - k, scale(p.GetPixelColor(s, h - k, false), 1.3));
        }
    }
    for (long r = 0; r < h; ++r) {
        const long n = r < t ? r : (r > h - t ? h - r : t);
        // Unlike the column pass this stops before n, so the diagonal pixels belong to the
        // columns.
        for (long k = 0; k < n; ++k) {
            long s = r + (t - k) / 3;
            for (long m = k + 1; s >= h - k && m <= t; ++m) s = r + (t - m) / 3;
            p.SetPixelColor(k, r, scale(p.GetPixelColor(k, s, false), 1.2));
            if (k >= 1) p.SetPixelColor(w - k, r, scale(p.GetPixelColor(w - k, s, false), 0.6));
        }
    }
}

TEST(Border3D, TransparentBevelsInPlaceAsStated) {
    struct Case {
        uint32_t w, h;
        int t;
    };
    // The cases run from bands that fit, through bands that overlap in one or both directions, to
    // a thickness beyond the whole picture (6 x 4 with 10).
    for (const Case& c : {Case{40, 30, 9}, Case{9, 7, 3}, Case{12, 5, 4}, Case{5, 5, 4}, Case{6, 4, 10},
                          Case{30, 8, 13}, Case{1, 1, 3}, Case{3, 20, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " t " << c.t);
        CPicture source = PatternPicture(c.w, c.h);
        // The copy is taken before the call because both the effect and the reference overwrite
        // their picture.
        CPicture expected = source;
        ReferenceTransparent(expected, c.t);
        std::unique_ptr<CPicture> out = std::make_unique<CPicture>();
        // Margins, colour and inner line are set on purpose: the reference takes only the
        // thickness, so they must have no influence here.
        ASSERT_TRUE(Border3D(source, out, {5, 5, c.t, RGB(1, 2, 3), true, true}).Ok());
        EXPECT_EQ(out, nullptr) << "changed in place";
        EXPECT_TRUE(SameColours(source, expected));
    }
}

// With t 0 the column pass still runs once, for k = 0 with no shift, while the row pass runs for
// no k. The bottom row becomes 200 * 0.65 = 130, 65 and 26.
TEST(Border3D, TransparentWithoutThicknessDarkensOnlyTheBottomRow) {
    CPicture source = SolidPicture(8, 6, Rgb(200, 100, 40));
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(Border3D(source, out, {0, 0, 0, 0, true, false}).Ok());
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 8; ++x) ASSERT_EQ(PixelAt(source, x, y), y == 0 ? Rgb(130, 65, 26) : Rgb(200, 100, 40));
}

// The reference's search would need nearly a million steps for column 1 at depth 0, since (1000000
// - m) / 3 must first fall below 63.
TEST(Border3D, TransparentWithHugeThicknessTerminates) {
    CPicture source = PatternPicture(64, 48);
    std::unique_ptr<CPicture> out;
    EXPECT_TRUE(Border3D(source, out, {0, 0, 1000000, 0, true, false}).Ok());
    EXPECT_TRUE(Border3D(source, out, {0, 0, -7, 0, true, false}).Ok());
}

// ---- indented box

constexpr RGBQUAD kBar = Rgb(0, 100, 200);

// The opacity is the picture's share: 100 leaves the source as it is and 0 paints solid kBar.
std::unique_ptr<CPicture> Box(const CPicture& source, int top, int bottom, int left, int right, int bs, int op) {
    std::unique_ptr<CPicture> out;
    EXPECT_TRUE(IndentedBox(source, out, {top, bottom, left, right, bs, RGBQUADtoRGB(kBar), op}).Ok());
    return out;
}

// Half of (200, 100, 0) and half of kBar make (100, 100, 100). Blending a crossing twice would
// give (50, 100, 150) there, so the corners show whether each blend starts from the source.
TEST(IndentedBox, BlendsEachBarPixelOnceFromTheSource) {
    const CPicture source = SolidPicture(10, 8, Rgb(200, 100, 0));
    const auto out = Box(source, 1, 2, 1, 0, 2, 50);
    // Side bars on rows 2-6 (columns 1-2 and 8-9), bars below and above on columns 1-9 (rows 2-3, 5-6).
    for (long y = 0; y < 8; ++y)
        for (long x = 0; x < 10; ++x) {
            const bool side = y >= 2 && y <= 6 && ((x >= 1 && x <= 2) || x >= 8);
            const bool across = x >= 1 && (y == 2 || y == 3 || y == 5 || y == 6);
            ASSERT_EQ(PixelAt(*out, x, y), side || across ? Rgb(100, 100, 100) : Rgb(200, 100, 0)) << x << "," << y;
        }
}

TEST(IndentedBox, CasesThatLeaveThePictureOrPaintSolidBars) {
    const CPicture source = PatternPicture(20, 50);
    // A distance of -1 leaves out its bar, and here all four are left out.
    EXPECT_TRUE(SameColours(*Box(source, -1, -1, -1, -1, 5, 40), source));
    EXPECT_TRUE(SameColours(*Box(source, 2, 2, 2, 2, 5, 100), source));
    EXPECT_TRUE(SameColours(*Box(source, 2, 2, 2, 2, 0, 30), source));

    const auto solid = Box(source, 3, 3, 3, 3, 2, 0);
    EXPECT_EQ(PixelAt(*solid, 3, 25), kBar);
    // The upper bar's outer row is 50 - 1 - 3 = 46.
    EXPECT_EQ(PixelAt(*solid, 10, 46), kBar);
    EXPECT_EQ(PixelAt(*solid, 10, 25), PixelAt(source, 10, 25));

    // A top distance beyond the picture: no side bars and no upper bar, only the lower one.
    const auto high = Box(source, 100, 4, 1, 1, 2, 0);
    // The upper bar would start at row 50 - 1 - 100 = -51, below the lower bar, so the side bars
    // have no rows to span. The lower bar still keeps its left and right distances, columns 1 to
    // 18.
    for (long y = 0; y < 50; ++y)
        for (long x = 0; x < 20; ++x)
            ASSERT_EQ(PixelAt(*high, x, y), (y == 4 || y == 5) && x >= 1 && x < 19 ? kBar : PixelAt(source, x, y))
                << x << "," << y;
}

TEST(IndentedBox, PaletteSourceKeepsItsPalette) {
    CPicture source = SolidPicture(6, 6, Rgb(255, 255, 255), 8);
    source.SetPaletteColor(1, Rgb(0, 90, 180));
    const auto out = Box(source, 0, 0, 0, 0, 1, 20);
    EXPECT_EQ(out->GetBpp(), 8u);
    // The blend is (51, 131, 211), a fifth white and the rest kBar, which is nearer to entry 1
    // than to white.
    EXPECT_EQ(PixelAt(*out, 0, 3), Rgb(0, 90, 180));
    EXPECT_EQ(PixelAt(*out, 3, 3), Rgb(255, 255, 255));
}

}  // namespace
