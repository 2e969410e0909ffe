/*
 * Checks the random effect from its seed to the finished picture. The tests seed the generator,
 * take the raw draws, seed it again and compare what DrawRandomEffect or PickRandomFile made of
 * the same draws, scaled through UpTo. The fixture builds a throwaway program folder of small
 * pictures, and its Run wraps one seeded RandomEffect call so that results can be compared picture
 * against picture. The generator is shared state: an extra draw between SeedRandom and the call
 * under test would shift the values after it.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "effects/random.h"
#include "effects/random_effect.h"
#include "fixtures.h"
#include "kit/codecs/picture_files.h"
#include "test_support.h"

namespace {

// Scales a draw to 0..n with truncating division, so n itself comes up only for a draw of 32767:
// UpTo(16383, 2) is 0, UpTo(16384, 2) is 1 and UpTo(32767, 2) is 2. The 64-bit product keeps a
// large n from overflowing int.
int UpTo(int r, int n) { return int(int64_t{r} * n / 32767); }

TEST(RandomDraw, FollowsTheDrawOrder) {
    for (uint32_t seed : {1u, 99u, 123456u}) {
        SeedRandom(seed);
        int r[20];
        // r[0] to r[18] belong to the effect; r[2] and r[3] are used up without being compared
        // below, and r[19] must be the next value once the effect has drawn.
        for (int& v : r) v = NextRandom();
        SeedRandom(seed);
        const SRandomDraw d = DrawRandomEffect();
        EXPECT_EQ(d.size1, UpTo(r[0], 50) + 1);
        EXPECT_EQ(d.size2, UpTo(r[1], 50) + 1);
        // Depends on the two sizes drawn before it: with sizes 12 and 30 the thickness runs from 1
        // to 13.
        EXPECT_EQ(d.thickness, UpTo(r[4], std::min(d.size1, d.size2)) + 1);
        EXPECT_EQ(d.opacity, UpTo(r[5], 75) + 15);
        EXPECT_EQ(d.verticalSegments, UpTo(r[6], 10) + 1);
        EXPECT_EQ(d.horizontalSegments, UpTo(r[7], 10) + 1);
        EXPECT_EQ(d.gap, UpTo(r[8], 10));
        EXPECT_EQ(d.colourA, RGB(uint8_t(UpTo(r[9], 255)), uint8_t(UpTo(r[10], 255)), uint8_t(UpTo(r[11], 255))));
        EXPECT_EQ(d.colourB, RGB(uint8_t(UpTo(r[12], 255)), uint8_t(UpTo(r[13], 255)), uint8_t(UpTo(r[14], 255))));
        EXPECT_EQ(d.flag1, r[15] > 16383);
        EXPECT_EQ(d.flag2, r[16] > 16383);
        // Scaled values 1 to 3 fold into style 1, so draws up to 10922 give 0 and those from 10923
        // give 1.
        EXPECT_EQ(d.blendStyle, UpTo(r[17], 3) != 0 ? 1 : 0);
        EXPECT_EQ(d.effect, UpTo(r[18], 9));
        EXPECT_EQ(NextRandom(), r[19]);  // nothing more was drawn
    }
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(PickRandomFile, PicksAVisibleRegularFileInNameOrder) {
    CTempFolder folder;
    // b.jpg is written before a.jpg, so an order of creation would not pass for the order of
    // names.
    Touch(folder / "b.jpg");
    Touch(folder / "a.jpg");
    Touch(folder / ".hidden.jpg");
    std::filesystem::create_directory(folder.Path() / "c");
    std::set<std::string> seen;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        SeedRandom(seed);
        const int r = NextRandom();
        SeedRandom(seed);
        const std::optional<std::string> pick = PickRandomFile(folder.Path().string());
        ASSERT_TRUE(pick.has_value());
        // Only two candidates may count, hence the scale of 2; the hidden file or the folder
        // slipping in would change the scale and the picks.
        EXPECT_EQ(*pick, UpTo(r, 2) == 0 ? "a.jpg" : "b.jpg");
        seen.insert(*pick);
    }
    // Both names have to turn up over the 39 seeds, or the loop would prove nothing about the
    // choice.
    EXPECT_EQ(seen.size(), 2u);
}

// No candidate and no folder both come back as an empty optional; an exception from the missing
// folder would fail the test as well.
TEST(PickRandomFile, EmptyOrMissingFolderPicksNothing) {
    CTempFolder folder;
    std::filesystem::create_directory(folder.Path() / "only a folder");
    EXPECT_FALSE(PickRandomFile(folder.Path().string()).has_value());
    EXPECT_FALSE(PickRandomFile(folder / "missing").has_value());
}

// A program folder whose three collections hold two small pictures each.
class RandomEffectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Blend edges reseeds from the clock; a fixed seed keeps its runs reproducible.
        SetFixedRandomSeed(4242);
        // The first run in the process seeds from the clock; after it, a seed set here holds.
        CPicture picture(1, 1, 24);
        std::unique_ptr<CPicture> out;
        RandomEffect(picture, out, SRandomEffectArgs{});
    }
    // The fixed seed outlives the fixture objects, so it is cleared here for suites that run later
    // in the same process.
    static void TearDownTestSuite() { SetFixedRandomSeed(std::nullopt); }

    void SetUp() override {
        const std::pair<const char*, RGBQUAD> pictures[] = {
            {"mask/left.bmp", Rgb(255, 255, 255)}, {"mask/right.bmp", Rgb(90, 90, 90)},
            {"frames/one.bmp", Rgb(200, 150, 30)}, {"frames/two.bmp", Rgb(20, 180, 90)},
            {"patterns/p.bmp", Rgb(60, 70, 200)},  {"patterns/q.bmp", Rgb(230, 10, 10)}};
        for (const auto& [name, colour] : pictures) {
            std::filesystem::create_directories((program.Path() / "img" / name).parent_path());
            CPicture picture = SolidPicture(7, 5, colour);
            // One black pixel in the middle of the 7 x 5 picture keeps it from being a single flat
            // colour.
            picture.SetPixelColor(3, 2, kBlack);
            ASSERT_TRUE(SavePicture(picture, (program.Path() / "img" / name).string(), FORMAT_BMP));
        }
        settings.programFolder = program.Path().string();
    }

    // Runs the effect for a seed; the result is the new picture, or the picture changed in place.
    CPicture Run(uint32_t seed, const CPicture& source, SRandomDraw& draw, bool& ok) {
        // The effect may change its input, so each run works on a copy and the caller's source can
        // serve the next seed.
        CPicture picture(source);
        std::unique_ptr<CPicture> out;
        SeedRandom(seed);
        ok = RandomEffect(picture, out, settings, &draw).Ok();
        return out ? *out : picture;
    }

    CTempFolder program;
    SRandomEffectArgs settings;
};

TEST_F(RandomEffectTest, ASeedReproducesEveryEffect) {
    const CPicture source = PatternPicture(40, 30);
    std::set<int> effects;
    // Stops as soon as nine different effects have been seen; the count checked after the loop
    // fails if 399 seeds were not enough.
    for (uint32_t seed = 1; seed < 400 && effects.size() < 9; ++seed) {
        SRandomDraw first, second;
        bool firstOk, secondOk;
        const CPicture a = Run(seed, source, first, firstOk);
        const CPicture b = Run(seed, source, second, secondOk);
        ASSERT_TRUE(firstOk && secondOk) << "seed " << seed << " effect " << first.effect;
        ASSERT_EQ(first.effect, second.effect);
        ASSERT_TRUE(SameColours(a, b)) << "seed " << seed << " effect " << first.effect;
        // DrawRandomEffect can give a thickness as low as 1, so for this effect the reported draw
        // must already carry the raised value.
        if (first.effect == 4) {
            EXPECT_GE(first.thickness, 10);
            EXPECT_NE(first.blendStyle, 2);
        }
        effects.insert(first.effect);
    }
    EXPECT_EQ(effects.size(), 9u);
}

TEST_F(RandomEffectTest, MissingCollectionsStopThePictureEffectsAndNothingElse) {
    settings.programFolder = (program / "nowhere");
    const CPicture source = PatternPicture(12, 9);
    for (uint32_t seed = 1; seed < 60; ++seed) {
        CPicture picture(source);
        std::unique_ptr<CPicture> out;
        SeedRandom(seed);
        const SRandomDraw draw = DrawRandomEffect();
        SeedRandom(seed);
        // Worked out from the same seed beforehand: effects 5, 6 and 7 need a picture from the
        // collections, and flag1 needs one whatever the effect.
        const bool needsPicture = draw.effect == 5 || draw.effect == 6 || draw.effect == 7 || draw.flag1;
        EXPECT_EQ(RandomEffect(picture, out, settings).Ok(), !needsPicture) << "seed " << seed;
        if (needsPicture) {
            // A failed run must leave no trace: no new picture, and the input as it was.
            EXPECT_EQ(out, nullptr);
            EXPECT_TRUE(SameColours(picture, source));
        }
    }
}

// Drawn sizes go up to 51, far beyond a 1 x 1 picture; success is what counts here, so the
// resulting picture is dropped.
TEST_F(RandomEffectTest, TinyPicturesSurviveEveryEffect) {
    const CPicture source = PatternPicture(1, 1);
    for (uint32_t seed = 1; seed < 150; ++seed) {
        SRandomDraw draw;
        bool ok;
        Run(seed, source, draw, ok);
        EXPECT_TRUE(ok) << "seed " << seed << " effect " << draw.effect;
    }
}

}  // namespace
