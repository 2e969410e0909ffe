// Image mask and picture frame.
#include "fixtures.h"

namespace {

// Checks the two effects that take a second picture as a stencil: the image mask, which mixes
// picture and background by mask level, and the picture frame, which lets the picture show through
// where it is pure black. Both change the picture they are given and empty the output slot, so the
// tests work on copies and keep the source for comparison. Masks and frames go through a file in
// the fixture's folder, because the effects take paths. Expected pixels come from the stretch and
// mix arithmetic written out in the tests.
class MaskAndFrameTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, CPicture picture) {
        return WritePicture(m_folder, name, std::move(picture));
    }
    CTempFolder m_folder;
};

// The mask works in place: on a copy of the source, which it returns.
std::unique_ptr<CPicture> Mask(const CPicture& source, const std::string& mask, COLORREF colour,
                               const std::string& background = "") {
    auto masked = std::make_unique<CPicture>(source);
    // The slot starts filled; otherwise the check that it was emptied would prove nothing.
    auto out = std::make_unique<CPicture>();
    // Naming a background also switches it on; without a name the plain colour is used.
    const CEffectResult result = ImageMask(*masked, out, {mask, background, !background.empty(), colour});
    EXPECT_TRUE(result.Ok()) << result.Error();
    EXPECT_EQ(out, nullptr) << "the output slot is emptied";
    return masked;
}

TEST_F(MaskAndFrameTest, MaskMixesChannelByChannel) {
    const CPicture source = PatternPicture(12, 10);
    // White gives the picture full weight, black gives the colour full weight, so both ends must
    // come out exact.
    EXPECT_TRUE(
        SameColours(*Mask(source, Write("white.png", SolidPicture(3, 3, Rgb(255, 255, 255))), RGB(9, 9, 9)), source));
    EXPECT_TRUE(SameColours(*Mask(source, Write("black.png", SolidPicture(3, 3, Rgb(0, 0, 0))), RGB(100, 100, 200)),
                            SolidPicture(12, 10, Rgb(100, 100, 200))));

    const CPicture white = SolidPicture(4, 4, Rgb(255, 255, 255));
    const auto grey = Mask(white, Write("grey.png", SolidPicture(2, 2, Rgb(128, 128, 128))), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(*grey, 3, 3), Rgb(128, 128, 128));

    const auto red = Mask(source, Write("red.png", SolidPicture(2, 2, Rgb(255, 0, 0))), RGB(10, 20, 30));
    // The mask weighs each channel by its own level: red at 255 keeps the picture's red, green and
    // blue at 0 take 20 and 30 from the colour.
    EXPECT_EQ(PixelAt(*red, 7, 4), Rgb(PatternColour(7, 4).rgbRed, 20, 30));

    const auto mixed = Mask(SolidPicture(2, 2, Rgb(200, 200, 200)),
                            Write("dark.png", SolidPicture(1, 1, Rgb(51, 51, 51))), RGB(100, 100, 100));
    EXPECT_EQ(PixelAt(*mixed, 0, 0).rgbRed, 120) << "51/255 of 200 and 204/255 of 100";
}

// Every mask level over every picture level, against the mix in single-precision weights that
// saved pictures were made with.
TEST_F(MaskAndFrameTest, MaskMixesEveryLevelPairAsBefore) {
    // The column is the picture level and the row the mask level, so one 256 x 256 picture covers
    // all 65536 pairs.
    CPicture levels(256, 256, 24), mask(256, 256, 24);
    for (long y = 0; y < 256; ++y)
        for (long x = 0; x < 256; ++x) {
            levels.SetPixelColor(x, y, Rgb(uint8_t(x), uint8_t(x), uint8_t(x)));
            mask.SetPixelColor(x, y, Rgb(uint8_t(y), uint8_t(y), uint8_t(y)));
        }
    // One background level per channel, lowest, middle and highest, tests three backgrounds in a
    // single run.
    const uint8_t back[3] = {0, 77, 255};
    const auto out = Mask(levels, Write("levels.png", std::move(mask)), RGB(back[0], back[1], back[2]));
    // The float nearest to 1/255 is slightly above the true value and keeps that excess as a
    // double. So 255 over white gives about 255.00002, which the cast turns into 255; a value
    // slightly below would give 254.
    const double q = 1.0f / 255.0f;
    // The order of the factors and the dropped fraction belong to the expected result, as levels
    // are compared exactly.
    auto mix = [q](int m, int c, int b) { return uint8_t(m * q * c + double((255 - m) * b) * q); };
    for (int m = 0; m < 256; ++m)
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(PixelAt(*out, c, m), Rgb(mix(m, c, back[0]), mix(m, c, back[1]), mix(m, c, back[2])))
                << "mask " << m << ", picture " << c;
}

TEST_F(MaskAndFrameTest, BlackMaskShowsTheTiledBackgroundExactly) {
    const CPicture source = PatternPicture(11, 7);
    // The colour (1, 1, 1) is given as well, but with a background picture in use it must not show
    // anywhere.
    const auto out = Mask(source, Write("black.png", SolidPicture(5, 5, Rgb(0, 0, 0))), RGB(1, 1, 1),
                          Write("tile.png", PatternPicture(4, 3)));
    for (long y = 0; y < 7; ++y)
        for (long x = 0; x < 11; ++x) ASSERT_EQ(PixelAt(*out, x, y), PatternColour(x % 4, y % 3)) << x << "," << y;
}

TEST_F(MaskAndFrameTest, SmallMaskStretchesIntoBlocks) {
    CPicture checker(10, 10, 24);
    for (long y = 0; y < 10; ++y)
        for (long x = 0; x < 10; ++x) checker.SetPixelColor(x, y, (x + y) % 2 ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    const CPicture source = SolidPicture(300, 200, Rgb(50, 150, 250));
    // A mask pixel covers 300 / 10 = 30 columns and 200 / 10 = 20 rows. The edges between blocks
    // must stay hard, without mixed colours.
    const auto out = Mask(source, Write("checker.png", checker), RGB(0, 0, 0));
    for (long y = 0; y < 200; ++y)
        for (long x = 0; x < 300; ++x)
            ASSERT_EQ(PixelAt(*out, x, y), (x / 30 + y / 20) % 2 ? Rgb(50, 150, 250) : Rgb(0, 0, 0)) << x << "," << y;
}

TEST_F(MaskAndFrameTest, CanvasKeepsPaletteAndAlpha) {
    CPicture source = SolidPicture(6, 6, Rgb(255, 255, 255), 8);
    // The canvas stays at 8 bits, so the colour (10, 10, 200) can only land on a palette entry,
    // and this blue is closer to it than white.
    source.SetPaletteColor(1, Rgb(0, 0, 250));
    source.AlphaCreate();
    // A single translucent pixel tells whether painting raises alpha, while its neighbour (1, 3)
    // was opaque before.
    source.AlphaSet(2, 3, 77);
    const auto out = Mask(source, Write("black.png", SolidPicture(2, 2, Rgb(0, 0, 0))), RGB(10, 10, 200));
    EXPECT_EQ(out->GetBpp(), 8u);
    EXPECT_EQ(PixelAt(*out, 4, 4), Rgb(0, 0, 250));
    // A black mask shows the background alone: painted over, the translucent pixel is opaque.
    ASSERT_TRUE(out->AlphaIsValid());
    EXPECT_EQ(out->AlphaGet(2, 3), 255);
    EXPECT_EQ(out->AlphaGet(1, 3), 255);
}

// Frames stretched by whole and broken ratios, and shrunk so that some frame columns show nowhere.
TEST_F(MaskAndFrameTest, FrameShowsThePictureThroughPureBlack) {
    struct SCase {
        uint32_t frameWidth, frameHeight, width, height;
    };
    // For 11 frame columns on 4 picture columns the integer division picks frame columns 0, 2, 5
    // and 8.
    for (const SCase& size : {SCase{3, 3, 9, 6}, SCase{5, 4, 13, 9}, SCase{11, 7, 4, 5}}) {
        CPicture frame = SolidPicture(size.frameWidth, size.frameHeight, Rgb(200, 30, 30));
        // Pixels of (0, 0, 1) are mixed in because only exact black is a window; a test for nearly
        // black would let the picture through there.
        for (long y = 0; y < long(size.frameHeight); ++y)
            for (long x = 0; x < long(size.frameWidth); ++x)
                if ((x * 2 + y) % 3 == 0) frame.SetPixelColor(x, y, Rgb(0, 0, 0));
                else if ((x + y) % 4 == 1) frame.SetPixelColor(x, y, Rgb(0, 0, 1));
        const CPicture source = PatternPicture(size.width, size.height);
        CPicture framed(source);
        auto out = std::make_unique<CPicture>();
        ASSERT_TRUE(PictureFrame(framed, out, {Write("frame.png", frame)}).Ok());
        EXPECT_EQ(out, nullptr) << "the frame is laid over the picture itself";
        for (long y = 0; y < long(size.height); ++y)
            for (long x = 0; x < long(size.width); ++x) {
                // The frame pixel at the scaled position, rounded down. No smoothing is allowed,
                // since it would blur the edge between black and not black.
                const RGBQUAD f = PixelAt(frame, x * size.frameWidth / size.width, y * size.frameHeight / size.height);
                ASSERT_EQ(PixelAt(framed, x, y), f == Rgb(0, 0, 0) ? PixelAt(source, x, y) : f)
                    << size.frameWidth << "x" << size.frameHeight << " on " << size.width << "x" << size.height
                    << " at " << x << "," << y;
            }
    }
}

TEST_F(MaskAndFrameTest, UnreadablePicturesFailNamingTheFile) {
    CPicture source = PatternPicture(5, 5);
    const std::string good = Write("white.png", SolidPicture(2, 2, Rgb(255, 255, 255)));
    const std::string bad = m_folder / "mask.jpg";
    std::unique_ptr<CPicture> out;
    // The three calls share one source and run before any check, so the comparison below covers
    // them together. The second has a good mask and fails on its background.
    for (const CEffectResult& result :
         {ImageMask(source, out, {bad, "", false, 0}), ImageMask(source, out, {good, bad, true, 0}),
          PictureFrame(source, out, {bad})}) {
        EXPECT_FALSE(result.Ok());
        EXPECT_NE(result.Error().find(bad), std::string::npos) << result.Error();
    }
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(SameColours(source, PatternPicture(5, 5))) << "a failure leaves the picture alone";
    // This has to come last, because a success changes the source that the check above compares.
    EXPECT_TRUE(ImageMask(source, out, {good, bad, false, 0}).Ok()) << "an unused background is not read";
}

}  // namespace
