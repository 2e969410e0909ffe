// Blend edges: fade, random pattern and jagged edge.
#include <algorithm>
#include <vector>

#include "effects/random.h"
#include "fixtures.h"

namespace {

constexpr RGBQUAD kWhite = Rgb(255, 255, 255);
constexpr RGBQUAD kBlack = Rgb(0, 0, 0);

// Every test here fixes the generator's seed, and gives it back to the clock at the end.
class BlendEdgesTest : public ::testing::Test {
protected:
    void SetUp() override { SetFixedRandomSeed(77); }
    void TearDown() override { SetFixedRandomSeed(std::nullopt); }

    // The effect works in place: on a copy of the source, which it returns.
    static std::unique_ptr<CPicture> Blend(const CPicture& source, int s, int style, COLORREF colour = 0,
                                           const std::string& picture = "") {
        auto blended = std::make_unique<CPicture>(source);
        auto out = std::make_unique<CPicture>();
        const CEffectResult result = BlendEdges(*blended, out, {s, colour, !picture.empty(), picture, style});
        EXPECT_TRUE(result.Ok()) << result.Error();
        EXPECT_EQ(result.Code(), 0);
        EXPECT_EQ(out, nullptr) << "the output slot is emptied";
        return blended;
    }
};

TEST_F(BlendEdgesTest, NoBandDeclinesWithoutTouchingAnything) {
    CPicture source = PatternPicture(8, 8);
    for (int s : {0, -3}) {
        SeedRandom(5);
        const int expectedNext = NextRandom();
        SeedRandom(5);
        auto out = std::make_unique<CPicture>();
        const CPicture* before = out.get();
        const CEffectResult result = BlendEdges(source, out, {s, 0, false, "", BLEND_FADE});
        EXPECT_TRUE(result.Ok());
        EXPECT_EQ(result.Code(), 1);
        EXPECT_EQ(out.get(), before);
        EXPECT_TRUE(SameColours(source, PatternPicture(8, 8)));
        EXPECT_EQ(NextRandom(), expectedNext) << "the generator is not reseeded";
    }
}

TEST_F(BlendEdgesTest, FadeWorkedExample) {
    const CPicture source = SolidPicture(30, 30, kWhite);
    const auto out = Blend(source, 4, BLEND_FADE);
    const uint8_t nearEdge[] = {0, 63, 127, 191, 255};
    for (long x = 0; x <= 4; ++x) EXPECT_EQ(PixelAt(*out, x, 10).rgbRed, nearEdge[x]) << x;
    for (long x = 1; x <= 4; ++x) EXPECT_EQ(PixelAt(*out, 30 - x, 10).rgbRed, nearEdge[x]) << x;
    EXPECT_EQ(PixelAt(*out, 10, 0), kBlack);
    EXPECT_EQ(PixelAt(*out, 10, 29).rgbGreen, 63);
    EXPECT_EQ(PixelAt(*out, 15, 15), kWhite);
    EXPECT_EQ(PixelAt(*out, 2, 2).rgbBlue, 127) << "the colour's second fade replaces the first";
}

TEST_F(BlendEdgesTest, FadeBandsWiderThanHalfThePictureOverlap) {
    const CPicture source = SolidPicture(20, 60, kWhite);
    const auto out = Blend(source, 15, BLEND_FADE);
    // In row 30 the pass that comes later wins: the far twin at depth 20 - x or the pixel at depth x.
    const uint8_t row[] = {0, 17, 34, 51, 68, 255, 238, 221, 204, 187, 170, 187, 204, 221, 238, 255, 68, 51, 34, 17};
    for (long x = 0; x < 20; ++x) EXPECT_EQ(PixelAt(*out, x, 30).rgbRed, row[x]) << x;
}

TEST_F(BlendEdgesTest, BandOfOneChangesOnlyWhatTheStyleSays) {
    const CPicture source = PatternPicture(12, 9);
    EXPECT_TRUE(SameColours(*Blend(source, 1, BLEND_RANDOM_PATTERN, RGB(1, 2, 3)), source));
    EXPECT_TRUE(SameColours(*Blend(source, 1, BLEND_JAGGED, RGB(1, 2, 3)), source));
    const auto fade = Blend(source, 1, BLEND_FADE, RGB(1, 2, 3));
    for (long y = 0; y < 9; ++y)
        for (long x = 0; x < 12; ++x)
            ASSERT_EQ(PixelAt(*fade, x, y), x == 0 || y == 0 ? Rgb(1, 2, 3) : PixelAt(source, x, y)) << x << "," << y;
}

TEST_F(BlendEdgesTest, RandomStylesRepeatWithTheSameSeed) {
    const CPicture source = PatternPicture(40, 30);
    for (int style : {BLEND_RANDOM_PATTERN, BLEND_JAGGED}) {
        const auto first = Blend(source, 9, style);
        const auto second = Blend(source, 9, style);
        EXPECT_TRUE(SameColours(*first, *second)) << style;
        SetFixedRandomSeed(78);
        EXPECT_FALSE(SameColours(*first, *Blend(source, 9, style))) << style;
        SetFixedRandomSeed(77);
    }
}

TEST_F(BlendEdgesTest, RandomPatternThinsOutTowardThePicture) {
    const CPicture source = SolidPicture(200, 400, kWhite);
    const int s = 10;
    const auto out = Blend(source, s, BLEND_RANDOM_PATTERN);
    // Rows s to H - s only see the first pass: depth x keeps the picture with a chance of about x / s.
    for (long x = 1; x < s; ++x) {
        int kept = 0, keptFar = 0, rows = 0;
        for (long y = s; y <= 400 - s; ++y, ++rows) {
            kept += PixelAt(*out, x, y) == kWhite;
            keptFar += PixelAt(*out, 200 - x, y) == kWhite;
        }
        EXPECT_NEAR(double(kept) / rows, double(x) / s, 0.08) << x;
        EXPECT_NEAR(double(keptFar) / rows, double(x) / s, 0.08) << x;
    }
    // The row pass never tries column 0, the column pass never row 0.
    for (long y = s; y <= 400 - s; ++y) {
        EXPECT_EQ(PixelAt(*out, 0, y), kWhite);
        EXPECT_EQ(PixelAt(*out, s, y), kWhite);
    }
    for (long x = s; x <= 200 - s; ++x) EXPECT_EQ(PixelAt(*out, x, 0), kWhite);
}

// The random pattern drawn the plain way, one draw and one pixel at a time in the order the draws
// are made; the effect batches its draws and applies the columns in blocks.
CPicture DrawByDrawRandomPattern(const CPicture& source, int64_t s, RGBQUAD colour) {
    CPicture out(source);
    SeedRandom(77);
    const int64_t w = source.GetWidth(), h = source.GetHeight();
    auto kept = [&](int64_t depth) {
        return double(NextRandom()) * double(1.0f / 32767.0f) * double(float(s)) <= double(depth);
    };
    auto speckle = [&](int64_t x, int64_t y, bool keep) {
        if (x >= 0 && y >= 0 && x < w && y < h) out.SetPixelColor(x, y, keep ? source.GetPixelColor(x, y) : colour);
    };
    const int64_t lastX = std::min(s - 1, w), lastY = std::min(s - 1, h);
    for (int64_t y = 0; y < h; ++y) {
        for (int64_t x = 1; x <= lastX; ++x) {
            speckle(x, y, kept(x));
            speckle(w - x, y, kept(x));
        }
        SkipRandom(uint64_t(std::max<int64_t>(0, s - 1 - lastX)) * 2);
    }
    for (int64_t x = 0; x < w; ++x) {
        const bool inMiddle = s < x && x < w - s;
        for (int64_t y = 1; y <= lastY; ++y)
            for (const int64_t row : {y, h - y}) {
                if (!kept(y)) speckle(x, row, false);
                else if (inMiddle) speckle(x, row, true);
            }
        SkipRandom(uint64_t(std::max<int64_t>(0, s - 1 - lastY)) * 2);
    }
    return out;
}

TEST_F(BlendEdgesTest, RandomPatternMatchesTheDrawByDrawPattern) {
    // Wide and narrow bands, bands past half the picture (pixels drawn twice) and past its size
    // (draws skipped), and more columns than one block.
    const struct {
        uint32_t w, h;
        int s;
    } cases[] = {{150, 90, 12}, {40, 30, 25}, {20, 70, 33}, {9, 9, 40}, {131, 5, 3}};
    for (const auto& c : cases) {
        const CPicture source = PatternPicture(c.w, c.h);
        const auto out = Blend(source, c.s, BLEND_RANDOM_PATTERN, RGB(1, 2, 3));
        EXPECT_TRUE(SameColours(*out, DrawByDrawRandomPattern(source, c.s, Rgb(1, 2, 3))))
            << c.w << " x " << c.h << ", band " << c.s;
    }
}

TEST_F(BlendEdgesTest, JaggedDepthsStayLinked) {
    const CPicture source = SolidPicture(60, 300, kWhite);
    const int s = 12;
    const auto out = Blend(source, s, BLEND_JAGGED);
    // In the middle rows each band is a run of the colour then a run of the picture.
    auto depthOf = [&](long y, bool far) {
        long d = 1;
        while (d < s && PixelAt(*out, far ? 60 - d : d, y) == kBlack) ++d;
        for (long x = d; x < s; ++x) EXPECT_EQ(PixelAt(*out, far ? 60 - x : x, y), kWhite) << x << "," << y;
        return d;
    };
    std::vector<long> depths;
    for (long y = s; y <= 300 - s; ++y) {
        depths.push_back(depthOf(y, false));
        depths.push_back(depthOf(y, true));
    }
    // A depth of 0 or 1 looks the same; otherwise consecutive depths differ by at most s div 3.
    int varied = 0;
    for (size_t i = 1; i < depths.size(); ++i) {
        if (depths[i - 1] > 1) {
            EXPECT_LE(std::abs(depths[i] - depths[i - 1]), s / 3) << i;
        }
        varied += depths[i] != depths[i - 1];
    }
    EXPECT_GT(varied, 20);
}

TEST_F(BlendEdgesTest, NarrowJaggedBandsTerminate) {
    const CPicture source = PatternPicture(50, 40);
    for (int s : {1, 2}) {
        const auto out = Blend(source, s, BLEND_JAGGED, RGB(9, 9, 9));
        for (long y = s; y < 40 - s; ++y)
            for (long x = s; x < 50 - s; ++x) ASSERT_EQ(PixelAt(*out, x, y), PixelAt(source, x, y));
    }
}

TEST_F(BlendEdgesTest, BackgroundPictureFillsAndBlendsTheBand) {
    CTempFolder folder;
    const std::string tile = WritePicture(folder, "tile.png", PatternPicture(5, 3));
    const CPicture source = SolidPicture(30, 20, kWhite);
    const auto fade = Blend(source, 4, BLEND_FADE, RGB(1, 2, 3), tile);
    EXPECT_EQ(PixelAt(*fade, 0, 10), PatternColour(0, 1)) << "weight 0 is the tiled picture";
    EXPECT_EQ(PixelAt(*fade, 4, 10), kWhite);
    EXPECT_EQ(PixelAt(*fade, 15, 10), kWhite);
    const RGBQUAD tiled = PatternColour(2, 1), half = PixelAt(*fade, 2, 10);
    EXPECT_EQ(half.rgbRed, 255 * 2 / 4 + 2 * tiled.rgbRed / 4);

    // With the picture the random pattern's background keeps the tiled picture.
    const auto speckle = Blend(source, 6, BLEND_RANDOM_PATTERN, RGB(1, 2, 3), tile);
    for (long y = 6; y <= 14; ++y)
        for (long x = 0; x < 6; ++x) {
            const RGBQUAD p = PixelAt(*speckle, x, y);
            ASSERT_TRUE(p == kWhite || p == PatternColour(x % 5, y % 3)) << x << "," << y;
        }
}

TEST_F(BlendEdgesTest, PaletteSourceMapsToItsPalette) {
    CPicture source = SolidPicture(30, 30, kWhite, 8);
    source.SetPaletteColor(1, Rgb(128, 128, 128));
    const auto out = Blend(source, 4, BLEND_FADE);
    EXPECT_EQ(out->GetBpp(), 8u);
    const uint8_t nearest[] = {0, 0, 128, 128, 255};
    for (long x = 0; x <= 4; ++x) EXPECT_EQ(PixelAt(*out, x, 15).rgbRed, nearest[x]) << x;
}

TEST_F(BlendEdgesTest, BadStyleOrBackgroundFails) {
    CPicture source = PatternPicture(10, 10);
    std::unique_ptr<CPicture> out;
    EXPECT_FALSE(BlendEdges(source, out, {3, 0, false, "", 3}).Ok());
    const CEffectResult missing = BlendEdges(source, out, {3, 0, true, "/nowhere/Cragmoor.jpg", BLEND_FADE});
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(missing.Error().find("/nowhere/Cragmoor.jpg"), std::string::npos);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(SameColours(source, PatternPicture(10, 10))) << "a failure leaves the picture alone";
}

}  // namespace
