// The rules every effect shares: random generator, picture files, canvases, palette writes.
#include <fstream>
#include <vector>

#include "effects/random.h"
#include "fixtures.h"

namespace {

// Checks the helpers that the effects build on: the random generator, the lookup and reading of
// picture files, new canvases, pixel access and tiled backgrounds. The generator keeps its state
// between calls and a draw moves it on, so the tests seed it again before they compare two
// sequences. The file tests write small files into a temporary folder and look at the path, the
// picture or the error text that comes back. The pixel tests write through one way of access and
// read back through another, so that both must agree.
std::vector<int> Draws(int count) {
    std::vector<int> draws;
    for (int i = 0; i < count; ++i) draws.push_back(NextRandom());
    return draws;
}

TEST(RandomGenerator, SeedReproducesTheSequenceWithinRange) {
    SeedRandom(42);
    const std::vector<int> first = Draws(100000);
    SeedRandom(42);
    EXPECT_EQ(Draws(100000), first);
    SeedRandom(43);
    // Another seed must give another start; the first 100 draws are enough to tell.
    EXPECT_NE(Draws(100), std::vector<int>(first.begin(), first.begin() + 100));

    const auto [low, high] = std::minmax_element(first.begin(), first.end());
    EXPECT_GE(*low, 0);
    EXPECT_LE(*high, kRandomMax);
    // With 100,000 draws both ends of the range must nearly be reached, so a generator stuck in a
    // narrow band fails although its values are legal.
    EXPECT_LT(*low, 100);
    EXPECT_GT(*high, kRandomMax - 100);
}

TEST(RandomGenerator, SkipMovesOnLikeSingleDraws) {
    // A count of 0 must leave the state alone, and the large count shows up a jump that drifts
    // away from single steps.
    for (uint64_t count : {0ull, 1ull, 2ull, 7ull, 1000ull, 123457ull}) {
        SeedRandom(9);
        for (uint64_t i = 0; i < count; ++i) NextRandom();
        const std::vector<int> expected = Draws(5);
        // The reference draws have moved the state on, so the skip has to start from the seed
        // again.
        SeedRandom(9);
        SkipRandom(count);
        EXPECT_EQ(Draws(5), expected) << count;
    }
}

TEST(RandomGenerator, FixedSeedMakesClockSeedingReproducible) {
    // The fixed seed has to be set before the clock seeding, which picks it up in place of the
    // time.
    SetFixedRandomSeed(1234);
    SeedRandomFromClock();
    const std::vector<int> fromClock = Draws(20);
    SeedRandom(1234);
    EXPECT_EQ(Draws(20), fromClock);
    EXPECT_EQ(FixedRandomSeed(), std::optional<uint32_t>(1234));
    SetFixedRandomSeed(std::nullopt);
    EXPECT_FALSE(FixedRandomSeed().has_value());
}

TEST(PictureFiles, NameInAnotherLetterCaseIsFound) {
    CTempFolder folder;
    // The stream is a temporary, so the file is closed before the lookup. Its content is no
    // picture, which does not matter because the lookup goes by name.
    std::ofstream(folder / "Cragmoor.jpg") << "x";
    EXPECT_EQ(FindPictureFile(folder / "cragmoor.jpg"), folder / "Cragmoor.jpg");
    EXPECT_EQ(FindPictureFile(folder / "Cragmoor.jpg"), folder / "Cragmoor.jpg");
    // Without a match the path comes back as it was asked for, and a folder that does not exist is
    // no error either.
    EXPECT_EQ(FindPictureFile(folder / "missing.jpg"), folder / "missing.jpg");
    EXPECT_EQ(FindPictureFile(folder / "no-folder/x.jpg"), folder / "no-folder/x.jpg");
}

TEST(PictureFiles, CaseInsensitiveLookupReadsThePicture) {
    CTempFolder folder;
    WritePicture(folder, "Blue Sky.png", SolidPicture(3, 2, Rgb(10, 20, 30)));
    CPicture picture;
    ASSERT_TRUE(ReadEffectPicture(folder / "blue sky.PNG", picture).Ok());
    EXPECT_EQ(picture.GetWidth(), 3u);
    // (2, 1) is the corner farthest from the origin in a 3 x 2 picture.
    EXPECT_EQ(PixelAt(picture, 2, 1), Rgb(10, 20, 30));
}

TEST(PictureFiles, UnreadableFileFailsNamingIt) {
    CTempFolder folder;
    std::ofstream(folder / "broken.jpg") << "not a picture";
    // Three ways to fail: bytes that are no picture, a file that is not there, and a folder in
    // place of a file.
    for (const std::string& path : {folder / "broken.jpg", folder / "absent.jpg", folder.Path().string()}) {
        CPicture picture;
        const CEffectResult result = ReadEffectPicture(path, picture);
        EXPECT_FALSE(result.Ok());
        EXPECT_NE(result.Error().find(path), std::string::npos) << result.Error();
        EXPECT_FALSE(picture.IsValid());
    }
    CPicture picture;
    // An empty path has no name to look for in the text, so only the refusal is checked.
    EXPECT_FALSE(ReadEffectPicture("", picture).Ok());
}

TEST(Canvases, NewCanvasIs24BitAndRefusesBadSizes) {
    // The source has 8 bits per pixel, which shows that the canvas does not take over its depth.
    const CPicture palette = SolidPicture(4, 4, Rgb(1, 2, 3), 8);
    std::unique_ptr<CPicture> canvas;
    ASSERT_TRUE(MakeNewCanvas(palette, 7, 5, canvas).Ok());
    EXPECT_EQ(canvas->GetBpp(), 24u);
    EXPECT_EQ(canvas->GetWidth(), 7u);
    EXPECT_EQ(PixelAt(*canvas, 6, 4), Rgb(0, 0, 0));

    // 1 << 40 would become 0 if cut to 32 bits. For 100000 x 100000 each side fits, but the
    // 10,000,000,000 pixels need about 30 GB at 24 bits.
    for (auto [w, h] : {std::pair<int64_t, int64_t>{0, 5}, {5, -1}, {int64_t{1} << 40, 2}, {100000, 100000}}) {
        std::unique_ptr<CPicture> refused;
        const CEffectResult result = MakeNewCanvas(palette, w, h, refused);
        EXPECT_FALSE(result.Ok()) << w << " x " << h;
        EXPECT_FALSE(result.Error().empty());
        EXPECT_EQ(refused, nullptr);
    }
}

// Writes through the row accessor land on the nearest palette entry, at every palette depth.
TEST(PixelWriter, PaletteCanvasTakesNearestEntry) {
    for (uint32_t bpp : {1u, 4u, 8u}) {
        // Nine columns are one more than a byte holds at 1 bit per pixel, so column 8 lies in the
        // second byte of its row.
        CPicture picture(9, 3, bpp);
        picture.SetPaletteColor(0, Rgb(0, 0, 0));
        picture.SetPaletteColor(1, Rgb(250, 250, 250));
        if (bpp > 1) picture.SetPaletteColor(2, Rgb(200, 0, 0));
        CPixelWriter pixels(picture);
        pixels.Set(8, 2, Rgb(240, 255, 255));
        pixels.Set(3, 1, Rgb(10, 5, 0));
        pixels.Fill(0, 0, 9, Rgb(190, 20, 10));
        EXPECT_EQ(PixelAt(picture, 8, 2), Rgb(250, 250, 250)) << bpp;
        EXPECT_EQ(PixelAt(picture, 3, 1), Rgb(0, 0, 0)) << bpp;
        // By squared distance (190, 20, 10) is 600 from the red entry and 36600 from black. At 1
        // bit there is no red entry, and black is still nearer than the light one.
        EXPECT_EQ(PixelAt(picture, 4, 0), bpp > 1 ? Rgb(200, 0, 0) : Rgb(0, 0, 0)) << bpp;
        EXPECT_EQ(pixels.Get(8, 2), Rgb(250, 250, 250)) << bpp;
        // The neighbour of the pixel written at (8, 2) must keep entry 0.
        EXPECT_EQ(PixelAt(picture, 7, 2), Rgb(0, 0, 0)) << bpp;
    }
}

TEST(PixelWriter, OutsideReadsFollowTheKit) {
    CPicture picture = PatternPicture(4, 3);
    CPixelWriter pixels(picture);
    // Without a transparent colour, a read outside gives the colour of pixel (0, 0), whichever
    // side it misses.
    EXPECT_EQ(pixels.GetOrOutside(-1, 2), PatternColour(0, 0));
    EXPECT_EQ(pixels.GetOrOutside(4, 0), PatternColour(0, 0));
    EXPECT_EQ(pixels.GetOrOutside(3, 2), PatternColour(3, 2));
    picture.SetTransColor(Rgb(9, 8, 7));
    picture.SetTransIndex(0);
    // Row 3 is just past the last row of a picture 3 high; with transparency set, the transparent
    // colour is the answer.
    EXPECT_EQ(CPixelWriter(picture).GetOrOutside(2, 3), Rgb(9, 8, 7));
}

TEST(EffectBackground, TilesFromTheCanvasOrigin) {
    CTempFolder folder;
    const std::string tile = WritePicture(folder, "tile.png", PatternPicture(3, 2));
    CEffectBackground background;
    ASSERT_TRUE(background.Prepare(RGB(1, 2, 3), true, tile).Ok());
    // 8 x 5 is no multiple of the 3 x 2 tile, so the last column and row of tiles are cut.
    CPicture canvas(8, 5, 24);
    CPixelWriter pixels(canvas);
    background.Fill(pixels);
    for (long y = 0; y < 5; ++y)
        for (long x = 0; x < 8; ++x) ASSERT_EQ(PixelAt(canvas, x, y), PatternColour(x % 3, y % 2)) << x << "," << y;
    // Negative positions wrap like a floor: -1 becomes column 2 and row 1, where the plain %
    // operator would give -1.
    EXPECT_EQ(background.At(-1, -1), PatternColour(2, 1));
}

}  // namespace
