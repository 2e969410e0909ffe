// The picture collections shipped in img/: the default pictures the settings name are there, and
// every mask and frame works the way the effects read it.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/frames.h"
#include "fixtures.h"
#include "kit/codecs/picture_files.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kImg = fs::path(KESTRIX_SOURCE_DIR) / "img";

std::vector<fs::path> Pictures(const char* collection) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kImg / collection)) files.push_back(entry.path());
    return files;
}

bool PureBlack(RGBQUAD c) { return c.rgbRed == 0 && c.rgbGreen == 0 && c.rgbBlue == 0; }

TEST(Collections, HoldTheDefaultPicturesUnderTheNamesProfilesStore) {
    for (const char* name : {"patterns/bg.jpg", "patterns/cragmoor.jpg", "patterns/brick.jpg", "patterns/blue.jpg",
                             "mask/gradient right.jpg"})
        EXPECT_TRUE(fs::is_regular_file(kImg / name)) << name;
    // The frames are lossless now; their old JPEG names still find them.
    EXPECT_EQ(FindPictureFile((kImg / "frames/blue sky.jpg").string()), (kImg / "frames/blue sky.png").string());
    EXPECT_EQ(FindPictureFile((kImg / "frames/Oak Oval.JPG").string()), (kImg / "frames/oak oval.png").string());
    EXPECT_EQ(FindPictureFile((kImg / "mask/gradent right.jpg").string()), (kImg / "mask/gradient right.jpg").string());
    EXPECT_EQ(FindPictureFile((kImg / "patterns/Cragmoor.jpg").string()), (kImg / "patterns/cragmoor.jpg").string());
    EXPECT_GE(Pictures("patterns").size(), 8u);
    EXPECT_GE(Pictures("mask").size(), 8u);
    EXPECT_GE(Pictures("frames").size(), 6u);
}

TEST(Collections, EveryPictureReadsAtAUsefulSize) {
    for (const char* collection : {"patterns", "mask", "frames"})
        for (const fs::path& file : Pictures(collection)) {
            const CPicture picture = LoadedPicture(file.string());
            EXPECT_GE(picture.GetWidth(), 600u) << file;
            EXPECT_GE(picture.GetHeight(), 400u) << file;
        }
}

TEST(Collections, FramesHaveAPureBlackWindowInsideAFrameWithoutOne) {
    for (const fs::path& file : Pictures("frames")) {
        const CPicture frame = LoadedPicture(file.string());
        ASSERT_TRUE(frame.IsValid()) << file;
        EXPECT_EQ(frame.GetType(), FORMAT_PNG) << file;
        const long w = frame.GetWidth(), h = frame.GetHeight();
        EXPECT_TRUE(PureBlack(PixelAt(frame, w / 2, h / 2))) << file;
        // A clean opening: nothing nearly black around the window.
        long window = 0, nearlyBlack = 0;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x) {
                const RGBQUAD c = PixelAt(frame, x, y);
                window += PureBlack(c);
                nearlyBlack += !PureBlack(c) && std::min({c.rgbRed, c.rgbGreen, c.rgbBlue}) < 16;
            }
        EXPECT_EQ(nearlyBlack, 0) << file;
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
        const CPicture mask = LoadedPicture(file.string());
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
    CPicture framed(photo), masked(photo);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(PictureFrame(framed, out, {(kImg / "frames" / "blue sky.jpg").string()}).Ok());
    EXPECT_EQ(PixelAt(framed, 150, 100), PixelAt(photo, 150, 100));
    EXPECT_NE(PixelAt(framed, 0, 0), PixelAt(photo, 0, 0));
    ASSERT_TRUE(
        ImageMask(masked, out, {(kImg / "mask" / "gradient right.jpg").string(), "", false, RGB(0, 0, 255)}).Ok());
    EXPECT_EQ(PixelAt(masked, 10, 100), PixelAt(photo, 10, 100));  // the picture shows on the left
    EXPECT_EQ(PixelAt(masked, 299, 100), Rgb(0, 0, 255));          // the background on the right
}

// A frame the user saved as JPEG: its window's edge rings, yet inside the opening the picture shows
// with next to no specks, and the frame keeps its own pixels. JPEG blurs the cut edge itself over a pixel
// or two, which stays with the frame.
TEST(Collections, AFrameSavedAsJpegStillOpensCleanly) {
    CTempFolder folder;
    const CPicture lossless = LoadedPicture((kImg / "frames/blue sky.png").string(), FORMAT_PNG);
    ASSERT_TRUE(lossless.IsValid());
    const long w = lossless.GetWidth(), h = lossless.GetHeight();
    // Window pixels at least kEdge pixels from any frame pixel.
    constexpr long kEdge = 2;
    std::vector<bool> inner(size_t(w * h), false);
    for (long y = kEdge; y < h - kEdge; ++y)
        for (long x = kEdge; x < w - kEdge; ++x) {
            bool all = true;
            for (long dy = -kEdge; dy <= kEdge && all; ++dy)
                for (long dx = -kEdge; dx <= kEdge && all; ++dx) all = PureBlack(PixelAt(lossless, x + dx, y + dy));
            inner[size_t(y * w + x)] = all;
        }
    // A colour no frame has, so that what shows through is told from the frame.
    const RGBQUAD green = Rgb(3, 250, 1);
    const CPicture photo = SolidPicture(lossless.GetWidth(), lossless.GetHeight(), green);
    CPicture exact(photo);
    std::unique_ptr<CPicture> out;
    ASSERT_TRUE(PictureFrame(exact, out, {(kImg / "frames/blue sky.png").string()}).Ok());
    for (const int quality : {75, 90}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        CPicture lossy(lossless, true);
        lossy.SetJpegQuality(static_cast<uint8_t>(quality));
        const std::string path = folder / ("frame" + std::to_string(quality) + ".jpg");
        ASSERT_TRUE(SavePicture(lossy, path, FORMAT_JPG));
        CPicture keyed(photo);
        ASSERT_TRUE(PictureFrame(keyed, out, {path}).Ok());
        long specks = 0, holes = 0;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x) {
                const bool window = PureBlack(PixelAt(lossless, x, y));
                const bool shows = PixelAt(keyed, x, y) == green;
                specks += inner[size_t(y * w + x)] && !shows;
                holes += !window && shows;
                ASSERT_EQ(PixelAt(exact, x, y) == green, window);
            }
        // A few of hundreds of thousands: a strong ringing peak can pass the tolerance.
        EXPECT_LE(specks, 20);
        EXPECT_LT(holes, 50);
    }
}

}  // namespace
