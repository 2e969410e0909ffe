/*
 * Tests two effects: mixing a tiled texture file into a picture, and doubling a picture with its
 * mirror image. The fixture saves a small pattern at a temporary path, and a test that needs other
 * texels overwrites that file before it calls the effect. A successful texture call changes the
 * picture in place and empties the output slot, while the mirror effect leaves its source alone
 * and delivers a new canvas. Expected pixels are worked out independently from coordinates and
 * weights.
 */
#include <gtest/gtest.h>

#include "effects/copies.h"
#include "fixtures.h"
#include "kit/codecs/picture_files.h"
#include "test_support.h"

namespace {

// A 3 x 2 texture written to a file, each pixel its own colour.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        texture = PatternPicture(3, 2);
        ASSERT_TRUE(SavePicture(texture, path, FORMAT_BMP)) << texture.GetLastError();
    }
    // Members initialise in declaration order, so folder must stay above path, which is built from
    // it.
    CTempFolder folder;
    const std::string path = folder / "texture.bmp";
    CPicture texture;
};

TEST_F(TextureTest, OpacityZeroKeepsThePictureAndHundredGivesTheTiledTexture) {
    const CPicture source = PatternPicture(8, 5);
    // The texture is mixed into the picture itself.
    CPicture none(source), all(source);
    // The slot starts filled, so a null afterwards shows that the effect emptied it.
    auto out = std::make_unique<CPicture>();
    ASSERT_TRUE(BackgroundTexture(none, out, {path, 0}).Ok());
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(BackgroundTexture(all, out, {path, 100}).Ok());
    EXPECT_TRUE(SameColours(none, source));
    // 8 x 5 is not a multiple of the 3 x 2 tile, so cut tiles are covered too: column 7 shows
    // texture column 1 and row 4 shows texture row 0.
    for (long y = 0; y < 5; ++y)
        for (long x = 0; x < 8; ++x) ASSERT_EQ(PixelAt(all, x, y), PixelAt(texture, x % 3, y % 2)) << x << "," << y;
}

TEST_F(TextureTest, MixesTruncatingTheWeightedSum) {
    CPicture plain = SolidPicture(2, 2, Rgb(200, 201, 0));
    ASSERT_TRUE(SavePicture(plain, path, FORMAT_BMP));
    const CPicture source = SolidPicture(4, 4, Rgb(100, 100, 255));
    CPicture half(source), over(source);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(BackgroundTexture(half, out, {path, 50}).Ok());
    // Green is (201 * 50 + 100 * 50) / 100 = 150.5 and blue is 255 * 50 / 100 = 127.5; both lose
    // the fraction.
    EXPECT_EQ(PixelAt(half, 3, 3), Rgb(150, 150, 127));
    // A stored opacity past 100 cannot leave the byte range.
    ASSERT_TRUE(BackgroundTexture(over, out, {path, 300}).Ok());
    // The result is limited, not the opacity: red is (200 * 300 - 100 * 200) / 100 = 400, capped
    // at 255, and blue is -510, raised to 0. Limiting the opacity to 100 would give the plain
    // texture (200, 201, 0) instead.
    EXPECT_EQ(PixelAt(over, 0, 0), Rgb(255, 255, 0));
}

// Every pair of texture and picture levels, at opacities whose weighted sums round differently.
TEST_F(TextureTest, EveryPairOfLevelsMixesByTheWeightedSum) {
    const auto grey = [](long level) {
        const auto byte = static_cast<uint8_t>(level);
        return Rgb(byte, byte, byte);
    };
    // The texture is one row high and repeats on every picture row, so x is the texture level and
    // y the picture level.
    CPicture levels = MakeColourPicture(256, 1, [&](long x, long) { return grey(x); });
    ASSERT_TRUE(SavePicture(levels, path, FORMAT_BMP));
    const CPicture source = MakeColourPicture(256, 256, [&](long, long y) { return grey(y); });
    for (const int opacity : {1, 33, 50, 67, 99}) {
        CPicture mixed(source);
        std::unique_ptr<CPicture> out;
        ASSERT_TRUE(BackgroundTexture(mixed, out, {path, opacity}).Ok());
        // Integer division truncates: at opacity 33, texture 10 over picture 20 gives 1670 / 100 =
        // 16.
        for (long y = 0; y < 256; ++y)
            for (long x = 0; x < 256; ++x)
                ASSERT_EQ(PixelAt(mixed, x, y), grey((x * opacity + y * (100 - opacity)) / 100))
                    << "opacity " << opacity << ", texture " << x << ", picture " << y;
    }
}

TEST_F(TextureTest, UnreadableTextureFailsNamingTheFileAndTouchesNothing) {
    CPicture source = PatternPicture(4, 4);
    const CPicture before = source;
    auto previous = std::make_unique<CPicture>(1, 1, 24);
    // The raw address shows later that the slot still holds the same object, not merely an equal
    // one.
    CPicture* const kept = previous.get();
    const std::string missing = folder / "no such texture.jpg";
    const CEffectResult result = BackgroundTexture(source, previous, {missing, 50});
    EXPECT_FALSE(result.Ok());
    EXPECT_NE(result.Error().find(missing), std::string::npos) << result.Error();
    EXPECT_EQ(previous.get(), kept);
    EXPECT_TRUE(SameColours(source, before));
}

TEST_F(TextureTest, PaletteSourceKeepsItsPaletteAndTakesTheNearestEntries) {
    CPicture source(4, 2, 8);
    source.SetPaletteColor(0, Rgb(0, 0, 0));
    source.SetPaletteColor(1, Rgb(250, 250, 250));
    source.SetPaletteColor(2, Rgb(120, 120, 120));
    CPicture white = SolidPicture(1, 1, Rgb(255, 255, 255));
    ASSERT_TRUE(SavePicture(white, path, FORMAT_BMP));
    const RGBQUAD entry = source.GetPaletteColor(1);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(BackgroundTexture(source, out, {path, 50}).Ok());
    ASSERT_EQ(source.GetBpp(), 8u);
    EXPECT_EQ(source.GetPaletteColor(1), entry);
    // The untouched pixels start black, so half of white gives 255 * 50 / 100 = 127; entry 2 is 7
    // levels away per channel, entry 1 is 123.
    EXPECT_EQ(source.GetPixelIndex(2, 1), 2);  // (127, 127, 127) is nearest to entry 2
}

// The field order matches the flags handed to MirrorImage, vertical first.
struct MirrorCase {
    bool vertical, horizontal;
};

void PrintTo(const MirrorCase& c, std::ostream* os) {
    *os << (c.vertical ? "vertical" : "") << (c.vertical && c.horizontal ? " and " : "")
        << (c.horizontal ? "horizontal" : "") << (!c.vertical && !c.horizontal ? "neither" : "");
}

class MirrorTest : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorTest, EveryCanvasPixelIsTheMirroredSourcePixel) {
    const auto [vertical, horizontal] = GetParam();
    const long w = 5, h = 3;
    const CPicture source = PatternPicture(w, h);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(MirrorImage(source, out, {vertical, horizontal}).Ok());
    // Each flag doubles one side, so 5 x 3 becomes 10 x 6 with both.
    const long wc = horizontal ? 2 * w : w, hc = vertical ? 2 * h : h;
    ASSERT_EQ(out->GetWidth(), uint32_t(wc));
    ASSERT_EQ(out->GetHeight(), uint32_t(hc));
    for (long y = 0; y < hc; ++y)
        for (long x = 0; x < wc; ++x) {
            // The left half is the source and the right half runs backwards: column 5 shows source
            // column 4, column 9 shows column 0.
            const long sx = x < w ? x : wc - 1 - x;
            // With the vertical flag the source moves to rows 3 to 5 and its mirror fills rows 0
            // to 2, so source row 0 appears on the adjoining rows 2 and 3.
            const long sy = !vertical ? y : y >= h ? y - h : h - 1 - y;
            ASSERT_EQ(PixelAt(*out, x, y), PixelAt(source, sx, sy)) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Flags, MirrorTest,
                         ::testing::Values(MirrorCase{false, false}, MirrorCase{true, false}, MirrorCase{false, true},
                                           MirrorCase{true, true}));

TEST(Mirror, SourcePixelLandsOnTheFourPlacesOfBothFlags) {
    CPicture source = SolidPicture(3, 2, Rgb(10, 10, 10));
    source.SetPixelColor(0, 0, Rgb(200, 100, 50));
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(MirrorImage(source, out, {true, true}).Ok());
    EXPECT_EQ(out->GetWidth(), 6u);
    EXPECT_EQ(out->GetHeight(), 4u);
    // Source pixel (0, 0) keeps column 0 and moves up by the height 2; its mirrors are column 6 -
    // 1 - 0 = 5 and row 2 - 1 - 0 = 1.
    for (auto [x, y] : {std::pair{0, 2}, {5, 2}, {0, 1}, {5, 1}}) EXPECT_EQ(PixelAt(*out, x, y), Rgb(200, 100, 50));
}

TEST(Mirror, PaletteSourceGivesATrueColourCanvas) {
    CPicture source(2, 1, 1);
    source.SetPaletteColor(1, Rgb(255, 0, 0));
    source.SetPixelIndex(1, 0, 1);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(MirrorImage(source, out, {false, true}).Ok());
    EXPECT_EQ(out->GetBpp(), 24u);
    // On the 4 wide canvas, column 2 mirrors source column 1 and column 3 mirrors source column 0.
    EXPECT_EQ(PixelAt(*out, 2, 0), Rgb(255, 0, 0));
    EXPECT_EQ(PixelAt(*out, 3, 0), kBlack);
}

}  // namespace
