// Solid frame and drop shadow.
#include <cmath>

#include "fixtures.h"

namespace {

// Compares solid frames and drop shadows pixel by pixel with a second, slower statement of the
// same rules. For frames, Frame runs the effect and ExpectFrame works out what a canvas pixel must
// be from its distance to the picture. For shadows, ReferenceShadow draws the whole expected
// canvas pass by pass, and the order of its passes is part of the expected result. Rows count from
// the bottom, so the shadow lies at small y, to the right of and below the picture. Further tests
// pin single values, tiled backgrounds and failure.
constexpr RGBQUAD kBackground = Rgb(0, 0, 255);
constexpr RGBQUAD kBorder = Rgb(255, 0, 0);

// Failed checks here do not stop the caller, so a refused frame comes back as a null pointer.
std::unique_ptr<CPicture> Frame(const CPicture& source, int x0, int y0, int t, bool rounded,
                                COLORREF border = RGBQUADtoRGB(kBorder)) {
    std::unique_ptr<CPicture> out;
    const CEffectResult result =
        SolidFrame(source, out, {x0, y0, t, RGBQUADtoRGB(kBackground), border, false, "", rounded});
    EXPECT_TRUE(result.Ok()) << result.Error();
    EXPECT_EQ(result.Code(), 0);
    return out;
}

// What each canvas pixel of a frame must be: the picture at (px, py), the border within t of it
// (rounded: the corners only where i² + j² ≤ t²), else the background.
void ExpectFrame(const CPicture& canvas, const CPicture& source, long px, long py, long t, bool rounded) {
    const long w = source.GetWidth(), h = source.GetHeight();
    for (long y = 0; y < long(canvas.GetHeight()); ++y)
        for (long x = 0; x < long(canvas.GetWidth()); ++x) {
            // Distance in columns from the picture, 0 inside it. With px = 25 and w = 100 the
            // picture ends at column 124, so columns 15 and 134 both give 10 and still belong to a
            // border of 10.
            const long dx = x < px ? px - x : (x >= px + w ? x - (px + w - 1) : 0);
            const long dy = y < py ? py - y : (y >= py + h ? y - (py + h - 1) : 0);
            RGBQUAD expected = kBackground;
            if (dx == 0 && dy == 0) expected = PixelAt(source, x - px, y - py);
            else if (dx <= t && dy <= t && (!rounded || dx == 0 || dy == 0 || dx * dx + dy * dy <= t * t))
                expected = kBorder;
            ASSERT_EQ(PixelAt(canvas, x, y), expected) << "at " << x << ", " << y;
        }
}

TEST(SolidFrame, WorkedExamplePlacesBorderAndPicture) {
    const CPicture source = PatternPicture(100, 50);
    const auto out = Frame(source, 25, 25, 10, false);
    ASSERT_EQ(out->GetWidth(), 150u);
    ASSERT_EQ(out->GetHeight(), 100u);
    ExpectFrame(*out, source, 25, 25, 10, false);
    // At (15, 15) both distances are 10, the outermost corner pixel of a square border. One column
    // further out, at 14, the distance is 11 and the background starts.
    EXPECT_EQ(PixelAt(*out, 15, 15), kBorder);
    EXPECT_EQ(PixelAt(*out, 134, 84), kBorder);
    EXPECT_EQ(PixelAt(*out, 14, 50), kBackground);
    EXPECT_EQ(PixelAt(*out, 135, 50), kBackground);
}

TEST(SolidFrame, PaddingsAndThicknesses) {
    const CPicture source = PatternPicture(12, 9);
    struct Case {
        int x0, y0, t;
        bool rounded;
        // The paddings the canvas must really have, which differ from x0 and y0 where the border
        // needs more room.
        long px, py;
    };
    // A border of 30 with padding 25 or 3 gives 32, two more than the border, and each axis is
    // decided alone, so 40 stays. In the rounded frame with t = 1 a corner has 1 + 1 = 2, more
    // than 1, so it shows the background.
    for (const Case& c :
         {Case{25, 25, 30, false, 32, 32},                             // thick border widens the padding
          Case{40, 3, 30, true, 40, 32},                               // only where the border reaches the edge
          Case{5, 5, 0, false, 5, 5},                                  // no border
          Case{5, 5, 0, true, 5, 5}, Case{6, 6, 1, true, 6, 6},        // one-pixel frame keeps background corners
          Case{9, 8, 6, true, 9, 8}, Case{-1, 4, 3, false, -1, 4}}) {  // negative padding is never widened
        SCOPED_TRACE(::testing::Message() << c.x0 << " " << c.y0 << " " << c.t << " " << c.rounded);
        const auto out = Frame(source, c.x0, c.y0, c.t, c.rounded);
        ASSERT_TRUE(out);
        // Padding -1 gives 12 - 2 = 10 columns: the canvas is smaller than the picture, and
        // ExpectFrame then reads the source from column 1 on.
        EXPECT_EQ(out->GetWidth(), 12u + 2 * c.px);
        EXPECT_EQ(out->GetHeight(), 9u + 2 * c.py);
        ExpectFrame(*out, source, c.px, c.py, c.t, c.rounded);
    }
}

TEST(SolidFrame, ColoursUseOnlyTheirLowBytes) {
    // The top byte of the colour is set and the three below are 0, so the border must be plain
    // black. Pixel (1, 1) is two steps from the picture at (3, 3), still inside the border.
    const auto out = Frame(SolidPicture(4, 4, Rgb(9, 9, 9)), 3, 3, 2, false, 0xFF000000);
    EXPECT_EQ(PixelAt(*out, 1, 1), Rgb(0, 0, 0));
    const auto red = Frame(SolidPicture(4, 4, Rgb(9, 9, 9)), 3, 3, 2, false, 0xAB0000FF);
    EXPECT_EQ(PixelAt(*red, 1, 1), Rgb(255, 0, 0));
}

TEST(SolidFrame, BackgroundPictureIsTiledFromTheCanvasOrigin) {
    CTempFolder folder;
    const std::string tile = WritePicture(folder, "pattern.png", PatternPicture(7, 5));
    const CPicture source = SolidPicture(10, 6, Rgb(1, 1, 1));
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(SolidFrame(source, out, {8, 8, 2, 0, RGBQUADtoRGB(kBorder), true, tile, false}).Ok());
    // The canvas measures 10 + 16 = 26 by 6 + 16 = 22. Picture and border together take columns 6
    // to 19 and rows 6 to 15, so only pixels beyond them must show the tile.
    for (long y = 0; y < 22; ++y)
        for (long x = 0; x < 26; ++x)
            if (x < 6 || x >= 20 || y < 6 || y >= 16) {
                ASSERT_EQ(PixelAt(*out, x, y), PatternColour(x % 7, y % 5)) << x << "," << y;
            }
}

TEST(SolidFrame, PaletteSourceGivesAColourCanvas) {
    CPicture source = SolidPicture(5, 4, Rgb(30, 60, 90), 4);
    // One pixel gets a second palette entry, so copying has to look up colours pixel by pixel and
    // cannot fill with one.
    source.SetPixelIndex(2, 1, 1);
    source.SetPaletteColor(1, Rgb(200, 100, 50));
    const auto out = Frame(source, 3, 3, 2, false);
    EXPECT_EQ(out->GetBpp(), 24u);
    ExpectFrame(*out, source, 3, 3, 2, false);
}

// ---- drop shadow

// The shadow as the algorithm states it, drawn through the kit's checked pixel access.
CPicture ReferenceShadow(const CPicture& source, long x0, long y0, long t, RGBQUAD back, RGBQUAD c, bool border) {
    // X and Y are where the picture's pixel (0, 0) lands on the canvas. The canvas grows by the
    // paddings alone, however large t is.
    const long w = source.GetWidth(), h = source.GetHeight(), X = x0, Y = y0;
    CPicture canvas(uint32_t(w + 2 * x0), uint32_t(h + 2 * y0), 24);
    for (long y = 0; y < long(canvas.GetHeight()); ++y)
        for (long x = 0; x < long(canvas.GetWidth()); ++x) canvas.SetPixelColor(x, y, back);
    // The one-pixel line goes on before the shadow, so the passes below mix with the line where
    // they cross it.
    if (border) {
        for (long y = Y; y < Y + h; ++y) canvas.SetPixelColor(X - 1, y, c), canvas.SetPixelColor(X + w, y, c);
        for (long x = X - 1; x <= X + w; ++x) canvas.SetPixelColor(x, Y - 1, c), canvas.SetPixelColor(x, Y + h, c);
    }
    // The weight a is the share of what is already on the canvas: 0 gives the pure shadow colour
    // and values near 1 almost leave the pixel alone.
    auto band = [&](long x, long y, float a) {
        const RGBQUAD p = canvas.GetPixelColor(x, y, false);
        // The shadow's part is rounded to float before the sum, and the cast drops the fraction.
        // The comparison is exact, so another precision or rounding can move a level by one and
        // fail the test.
        auto mix = [a](int v, int s) { return uint8_t(v * double(a) + float(s * (1.0 - a))); };
        canvas.SetPixelColor(
            x, y, RGBQUAD{mix(p.rgbBlue, c.rgbBlue), mix(p.rgbGreen, c.rgbGreen), mix(p.rgbRed, c.rgbRed), 0});
    };
    auto round = [&](long k, long j, RGBQUAD p) {
        const double d = std::sqrt(double(k * k + j * j));
        // The weight grows with the distance from the centre of the arc. Beyond t it stays 1,
        // which leaves the pixel as it is.
        const float a = d <= double(t) ? float(d / double(t)) : 1.0f, rest = float(1.0 - a);
        auto mix = [a, rest](int v, int s) { return uint8_t(v * double(a) + s * double(rest)); };
        return RGBQUAD{mix(p.rgbBlue, c.rgbBlue), mix(p.rgbGreen, c.rgbGreen), mix(p.rgbRed, c.rgbRed), 0};
    };
    // The weights divide by t, so a thickness of 0 must not get in here.
    if (t >= 1) {
        // The right band stops 2t below the picture's top. With h = 9 and t = 6 its last row is Y
        // - 3, before its first, and the band is empty.
        for (long i = 0; i < t; ++i)
            for (long y = Y; y <= Y + h - 2 * t; ++y) band(X + w + i, y, float(i) / float(t));
        for (long j = 0; j < t; ++j) {
            // The lower band starts 2t in from the left, and it is empty where the picture is
            // narrower than that.
            for (long x = X + 2 * t; x <= X + w - 1; ++x) band(x, Y - 1 - j, float(j) / float(t));
            // The outer corner is worked out for k < j and copied across the diagonal one column
            // to the left: j = 1, k = 0 fills (X + w, Y - 2) and (X + w, Y - 1). That shift also
            // fills the diagonal itself, which k < j leaves out.
            for (long k = 0; k < j; ++k) {
                const RGBQUAD v = round(k, j, canvas.GetPixelColor(X + w + k, Y - 1 - j, false));
                canvas.SetPixelColor(X + w + k, Y - 1 - j, v);
                canvas.SetPixelColor(X + w - 1 + j, Y - 1 - k, v);
            }
            // Rounds off the left end of the lower band, going left from the column before its
            // start. With t = 1 there is no step to make.
            for (long k = 0; k <= t - 2; ++k) {
                const long x = X + 2 * t - 1 - k, y = Y - 1 - j;
                canvas.SetPixelColor(x, y, round(k, j, canvas.GetPixelColor(x, y, false)));
            }
            // Rounds off the top end of the right band, from the row above its last. On a low
            // picture these rows reach down into the corner just drawn and mix with it, so the
            // order within one j matters.
            for (long k = 0; k <= t - 2; ++k) {
                const long x = X + w + k, y = Y + h - 2 * t + 1 + j;
                canvas.SetPixelColor(x, y, round(k, j, canvas.GetPixelColor(x, y, false)));
            }
        }
    }
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) canvas.SetPixelColor(X + x, Y + y, PixelAt(source, x, y));
    return canvas;
}

TEST(DropShadow, MatchesTheStatedPassesIncludingClippedCases) {
    struct Case {
        uint32_t w, h;
        int x0, y0, t;
        bool border;
    };
    // In the 8 wide picture with t = 10 the lower band is empty as well, since 2t = 20 is past the
    // right edge.
    for (const Case& c :
         {Case{30, 20, 10, 10, 4, true},                                // ordinary
          Case{30, 20, 12, 9, 7, false}, Case{20, 9, 10, 10, 6, true},  // t more than half the height: no right band
          Case{16, 14, 3, 2, 9, true},                                  // t more than the paddings: clipped
          Case{8, 30, 1, 12, 10, false}, Case{5, 5, 20, 1, 12, true}, Case{1, 1, 2, 2, 3, true}}) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " pad " << c.x0 << "," << c.y0 << " t " << c.t);
        const CPicture source = PatternPicture(c.w, c.h);
        std::unique_ptr<CPicture> out;
        ASSERT_TRUE(
            DropShadow(source, out, {c.x0, c.y0, c.t, RGB(250, 240, 10), RGB(20, 40, 200), false, "", c.border}).Ok());
        // A shadow wider than the padding is cut off at the canvas edge; the padding does not grow
        // as it does for a solid frame.
        EXPECT_TRUE(
            SameColours(*out, ReferenceShadow(source, c.x0, c.y0, c.t, Rgb(250, 240, 10), Rgb(20, 40, 200), c.border)));
    }
}

TEST(DropShadow, FadesFromShadowColourToBackground) {
    const CPicture source = SolidPicture(20, 20, Rgb(9, 9, 9));
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(DropShadow(source, out, {10, 10, 4, RGB(255, 255, 255), RGB(0, 0, 0), false, "", false}).Ok());
    // White times i / 4 with the fraction dropped: 0, 63.75, 127.5 and 191.25.
    const uint8_t fade[] = {0, 63, 127, 191};
    for (long i = 0; i < 4; ++i) {
        // The picture covers columns and rows 10 to 29, so the right band begins at column 30 and
        // the lower band at row 9, counting down.
        EXPECT_EQ(PixelAt(*out, 30 + i, 15), Rgb(fade[i], fade[i], fade[i])) << "right band " << i;
        EXPECT_EQ(PixelAt(*out, 25, 9 - i), Rgb(fade[i], fade[i], fade[i])) << "lower band " << i;
    }
    EXPECT_EQ(PixelAt(*out, 34, 15), Rgb(255, 255, 255));
    EXPECT_EQ(PixelAt(*out, 30, 29), Rgb(255, 255, 255)) << "the band ends below the picture's top";
    EXPECT_EQ(PixelAt(*out, 10, 9), Rgb(255, 255, 255)) << "the band starts 2t in from the left";
}

TEST(DropShadow, NoShadowStillDrawsTheBorder) {
    const CPicture source = PatternPicture(6, 4);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(
        DropShadow(source, out, {3, 2, 0, RGBQUADtoRGB(kBackground), RGBQUADtoRGB(kBorder), false, "", true}).Ok());
    ASSERT_EQ(out->GetWidth(), 12u);
    ASSERT_EQ(out->GetHeight(), 8u);
    for (long y = 0; y < 8; ++y)
        for (long x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 6;
            // The ring just outside the picture: columns 2 and 9, rows 1 and 6, corners included.
            const bool line = !inside && x >= 2 && x <= 9 && y >= 1 && y <= 6;
            ASSERT_EQ(PixelAt(*out, x, y), inside ? PixelAt(source, x - 3, y - 2)
                                           : line ? kBorder
                                                  : kBackground)
                << x << "," << y;
        }
}

TEST(DropShadow, ShadowOfTheBackgroundColourKeepsIt) {
    const CPicture source = SolidPicture(30, 30, Rgb(0, 0, 0));
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(DropShadow(source, out, {12, 12, 9, RGB(100, 150, 200), RGB(100, 150, 200), false, "", false}).Ok());
    for (long y = 0; y < 54; ++y)
        for (long x = 0; x < 54; ++x) {
            if (x >= 12 && x < 42 && y >= 12 && y < 42) continue;
            const RGBQUAD p = PixelAt(*out, x, y);
            // Mixing a colour with itself can come out a hair too low, and the cast then drops a
            // level. So 99 passes for 100, but no more may be lost.
            ASSERT_TRUE(p.rgbRed >= 99 && p.rgbRed <= 100 && p.rgbGreen >= 149 && p.rgbGreen <= 150 &&
                        p.rgbBlue >= 199 && p.rgbBlue <= 200)
                << x << "," << y;
        }
}

TEST(FrameEffects, UnreadableBackgroundFailsAndKeepsEverything) {
    const CPicture source = PatternPicture(5, 5);
    const std::string missing = "/nonexistent/folder/bg.jpg";
    // The slot starts with a picture, so the test can see that a failure neither empties nor
    // replaces it.
    std::unique_ptr<CPicture> out = std::make_unique<CPicture>(SolidPicture(2, 2, Rgb(1, 2, 3)));
    const CPicture* before = out.get();
    // Both effects run while the list is built, before the first check in the loop.
    for (const CEffectResult& result : {SolidFrame(source, out, {5, 5, 2, 0, 0, true, missing, false}),
                                        DropShadow(source, out, {5, 5, 2, 0, 0, true, missing, true})}) {
        EXPECT_FALSE(result.Ok());
        EXPECT_NE(result.Error().find(missing), std::string::npos) << result.Error();
    }
    // The slot must still hold the very same object, not just an equal picture.
    EXPECT_EQ(out.get(), before);
    EXPECT_TRUE(SameColours(source, PatternPicture(5, 5)));
}

}  // namespace
