// The picture collections shipped in img/: the default pictures the settings name are there, and
// every mask and frame works the way the effects read it.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "effects/frames.h"
#include "fixtures.h"

namespace {

namespace fs = std::filesystem;

const fs::path kImg = fs::path(KESTRIX_SOURCE_DIR) / "img";

std::vector<fs::path> Pictures(const char* collection) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kImg / collection)) files.push_back(entry.path());
    return files;
}

bool PureBlack(RGBQUAD c) { return c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0; }

TEST(Collections, HoldTheDefaultPicturesUnderTheirExactNames) {
    for (const char* name : {"patterns/bg.jpg", "patterns/cragmoor.jpg", "patterns/brick.jpg", "patterns/blue.jpg",
                             "frames/blue sky.jpg", "mask/gradent right.jpg"})
        EXPECT_TRUE(fs::is_regular_file(kImg / name)) << name;
    EXPECT_GE(Pictures("patterns").size(), 8u);
    EXPECT_GE(Pictures("mask").size(), 8u);
    EXPECT_GE(Pictures("frames").size(), 6u);
}

TEST(Collections, EveryPictureReadsAtAUsefulSize) {
    for (const char* collection : {"patterns", "mask", "frames"})
        for (const fs::path& file : Pictures(collection)) {
            const CPicture picture(file.string(), FORMAT_JPG);
            EXPECT_GE(picture.GetWidth(), 600u) << file;
            EXPECT_GE(picture.GetHeight(), 400u) << file;
        }
}

TEST(Collections, FramesHaveAPureBlackWindowInsideAFrameWithoutOne) {
    for (const fs::path& file : Pictures("frames")) {
        const CPicture frame(file.string(), FORMAT_JPG);
        ASSERT_TRUE(frame.IsValid()) << file;
        const long w = frame.GetWidth(), h = frame.GetHeight();
        EXPECT_TRUE(PureBlack(PixelAt(frame, w / 2, h / 2))) << file;
        long window = 0;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x) window += PureBlack(PixelAt(frame, x, y));
        EXPECT_GT(window, w * h / 5) << file;
        for (long x = 0; x < w; ++x) {
            ASSERT_FALSE(PureBlack(PixelAt(frame, x, 0)) || PureBlack(PixelAt(frame, x, h - 1)))
                << file << " column " << x;
        }
        for (long y = 0; y < h; ++y) {
            ASSERT_FALSE(PureBlack(PixelAt(frame, 0, y)) || PureBlack(PixelAt(frame, w - 1, y)))
                << file << " row " << y;
        }
    }
}

TEST(Collections, MasksAreGreyAndReachBothWhiteAndBlack) {
    for (const fs::path& file : Pictures("mask")) {
        const CPicture mask(file.string(), FORMAT_JPG);
        ASSERT_TRUE(mask.IsValid()) << file;
        int lowest = 255, highest = 0, spread = 0;
        for (long y = 0; y < long(mask.GetHeight()); y += 7)
            for (long x = 0; x < long(mask.GetWidth()); x += 7) {
                const RGBQUAD c = PixelAt(mask, x, y);
                lowest = std::min<int>(lowest, c.rgbGreen);
                highest = std::max<int>(highest, c.rgbGreen);
                spread = std::max({spread, std::abs(c.rgbRed - c.rgbGreen), std::abs(c.rgbBlue - c.rgbGreen)});
            }
        EXPECT_LE(lowest, 8) << file;
        EXPECT_GE(highest, 247) << file;
        EXPECT_LE(spread, 4) << file;
    }
}

TEST(Collections, DefaultFrameAndMaskFrameAPhoto) {
    const CPicture photo = PatternPicture(300, 200);
    std::unique_ptr<CPicture> framed, masked;
    ASSERT_TRUE(PictureFrame(photo, framed, {(kImg / "frames" / "blue sky.jpg").string()}).Ok());
    EXPECT_EQ(PixelAt(*framed, 150, 100), PixelAt(photo, 150, 100));
    EXPECT_NE(PixelAt(*framed, 0, 0), PixelAt(photo, 0, 0));
    ASSERT_TRUE(
        ImageMask(photo, masked, {(kImg / "mask" / "gradent right.jpg").string(), "", false, RGB(0, 0, 255)}).Ok());
    EXPECT_EQ(PixelAt(*masked, 10, 100), PixelAt(photo, 10, 100));  // the picture shows on the left
    EXPECT_EQ(PixelAt(*masked, 299, 100), Rgb(0, 0, 255));          // the background on the right
}

}  // namespace
