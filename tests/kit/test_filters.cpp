/*
 * Checks the neighbourhood filters against slow, plain definitions. Tests filter a copy of a
 * picture, and ExpectWindowResult then rebuilds each channel value from the untouched original by
 * collecting the surrounding window and passing it to a reference function. Fixed kernels are also
 * checked by their answer to a single bright pixel. Other tests cover flat and stepped pictures,
 * bit depths, refused arguments and cancelling. Both the references and the filters treat pixels
 * outside the picture as copies of the nearest edge pixel.
 */
#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "kit/fixtures.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

// Random levels in every channel; grey pictures get a grey palette.
CPicture RandomPicture(uint32_t width, uint32_t height, uint32_t bpp, unsigned seed) {
    std::mt19937 random(seed);
    CPicture picture(width, height, bpp);
    if (bpp == 8) picture.SetGrayPalette();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = picture.GetBits(y);
        for (uint32_t n = 0; n < width * bpp / 8; ++n) row[n] = uint8_t(random());
    }
    return picture;
}

// Channel value c of pixel (x, y), coordinates clamped into the picture.
int Sample(const CPicture& picture, long x, long y, uint32_t c) {
    const uint32_t channels = picture.GetBpp() / 8;
    x = std::clamp(x, 0L, long(picture.GetWidth()) - 1);
    y = std::clamp(y, 0L, long(picture.GetHeight()) - 1);
    return picture.GetBits(uint32_t(y))[size_t(x) * channels + c];
}

// Compares every channel of every pixel with reference(window values in row order) over the
// size x size window at offsets -size/2 ... size - 1 - size/2.
template <class Reference>
void ExpectWindowResult(const CPicture& before, const CPicture& after, long size, Reference reference) {
    const uint32_t channels = before.GetBpp() / 8;
    std::vector<int> window;
    for (long y = 0; y < long(before.GetHeight()); ++y)
        for (long x = 0; x < long(before.GetWidth()); ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                window.clear();
                for (long j = 0; j < size; ++j)
                    for (long i = 0; i < size; ++i)
                        window.push_back(Sample(before, x + i - size / 2, y + j - size / 2, c));
                ASSERT_EQ(Sample(after, x, y, c), reference(window)) << x << ", " << y << " channel " << c;
            }
}

struct SKernelCase {
    const char* name;
    long size;
    std::vector<long> kernel;
    // Zero means the sum is used undivided.
    long divisor;
    long offset;
    // The answer to a single level of 100 on black, around that pixel, rows as seen on screen
    // (top first); every other pixel gets `elsewhere`.
    std::vector<int> response;
    int elsewhere;
};

// Responses follow from level 100 times one weight, divided with the fraction dropped, then offset
// and clamped. Soften gives 800 / 16 = 50 in the middle and 100 / 16 = 6 around it; Sharpen gives
// 1500 / 7 = 214 and clamps its negative neighbours to 0; Edge clamps 800 to 255.
const SKernelCase kKernels[] = {
    {"Blur", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0, {11, 11, 11, 11, 11, 11, 11, 11, 11}, 0},
    {"Soften", 3, {1, 1, 1, 1, 8, 1, 1, 1, 1}, 16, 0, {6, 6, 6, 6, 50, 6, 6, 6, 6}, 0},
    {"Gaussian 3x3", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0, {6, 12, 6, 12, 25, 12, 6, 12, 6}, 0},
    {"Gaussian 5x5",
     5,
     {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0},
     52,
     0,
     {0, 1, 3, 1, 0, 1, 5, 7, 5, 1, 3, 7, 15, 7, 3, 1, 5, 7, 5, 1, 0, 1, 3, 1, 0},
     0},
    {"Sharpen", 3, {-1, -1, -1, -1, 15, -1, -1, -1, -1}, 7, 0, {0, 0, 0, 0, 214, 0, 0, 0, 0}, 0},
    {"Edge", 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 0, 0, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 0},
    // Kernel rows run bottom-up, so the light falls from the top left.
    {"Emboss", 3, {0, 0, -1, 0, 0, 0, 1, 0, 0}, 0, 127, {27, 127, 127, 127, 127, 127, 127, 127, 227}, 127},
};

}  // namespace

TEST(Filters, KernelsAnswerASinglePixel) {
    for (uint32_t bpp : {8u, 24u})
        for (const SKernelCase& c : kKernels) {
            // The bright pixel sits in the middle of 9 by 9, so even a 5 by 5 response ends two
            // pixels short of the border and edge handling plays no part.
            CPicture picture = MakeColourPicture(9, 9, [](long x, long y) { return Grey(x == 4 && y == 4 ? 100 : 0); });
            if (bpp == 8) {
                ASSERT_TRUE(picture.GrayScale());
            }
            ASSERT_TRUE(picture.Filter(c.kernel.data(), c.size, c.divisor, c.offset)) << c.name;
            ASSERT_EQ(picture.GetBpp(), bpp);
            const long h = c.size / 2;
            for (long y = 0; y < 9; ++y)
                for (long x = 0; x < 9; ++x) {
                    const long dx = x - 4, dy = y - 4;
                    const bool near = std::abs(dx) <= h && std::abs(dy) <= h;
                    // The response lists the top row first while y grows upwards, hence h - dy.
                    // For size 3, pixel (3, 5) has dx -1 and dy 1, giving index 0, the top left
                    // entry.
                    const int expected = near ? c.response[size_t((h - dy) * c.size + dx + h)] : c.elsewhere;
                    ASSERT_EQ(picture.GetPixelColor(x, y).rgbGreen, expected) << c.name << " at " << x << ", " << y;
                }
        }
}

TEST(Filters, ConvolutionMatchesTheDefinitionEverywhere) {
    // Odd widths reach the loop tails; the last kernel's sums need more than 16 bits.
    const std::vector<long> large = {300, -200, 100, 0, 50, 0, -100, 200, -300};
    for (uint32_t bpp : {8u, 24u}) {
        for (const SKernelCase& c : kKernels) {
            const CPicture before = RandomPicture(23, 7, bpp, 5);
            CPicture after(before);
            ASSERT_TRUE(after.Filter(c.kernel.data(), c.size, c.divisor, c.offset));
            ExpectWindowResult(before, after, c.size, [&](const std::vector<int>& window) {
                long sum = 0;
                for (size_t k = 0; k < window.size(); ++k) sum += c.kernel[k] * window[k];
                // Division drops the fraction towards zero, and it happens before the offset is
                // added and the result clamped. A sum of -20 with divisor 13 and offset 40 gives
                // -1 + 40 = 39, where rounding down would give 38.
                return int(std::clamp((c.divisor ? sum / c.divisor : sum) + c.offset, 0L, 255L));
            });
        }
        const CPicture before = RandomPicture(19, 6, bpp, 6);
        CPicture after(before);
        ASSERT_TRUE(after.Filter(large.data(), 3, 13, 40));
        ExpectWindowResult(before, after, 3, [&](const std::vector<int>& window) {
            long sum = 0;
            for (size_t k = 0; k < window.size(); ++k) sum += large[k] * window[k];
            return int(std::clamp(sum / 13 + 40, 0L, 255L));
        });
    }
}

TEST(Filters, EdgesRepeatTheEdgePixels) {
    // On a flat picture any level missing at the border shows at once. If pixels outside counted
    // as black, the blur would see only 4 of 9 samples in a corner and turn 200 into 88.
    CPicture flat = MakeColourPicture(6, 5, [](long, long) { return RGBQUAD{40, 90, 200, 0}; });
    const long blur[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(flat.Filter(blur, 3, 9, 0));
    ASSERT_TRUE(flat.Median(5));
    ASSERT_TRUE(flat.Erode(4));
    for (long y = 0; y < 5; ++y)
        for (long x = 0; x < 6; ++x) ASSERT_EQ(flat.GetPixelColor(x, y), (RGBQUAD{40, 90, 200, 0}));
}

TEST(Filters, RankFiltersMatchTheirDefinitions) {
    // The window is taken by value because sorting must not disturb the caller's copy. With an
    // even number of values the upper of the two middle ones is chosen: size 2 gives four values
    // and picks the third smallest.
    auto median = [](std::vector<int> window) {
        std::sort(window.begin(), window.end());
        return window[window.size() / 2];
    };
    auto lowest = [](const std::vector<int>& window) { return *std::min_element(window.begin(), window.end()); };
    auto highest = [](const std::vector<int>& window) { return *std::max_element(window.begin(), window.end()); };
    for (uint32_t bpp : {8u, 24u})
        for (long size : {2L, 3L, 4L, 5L}) {
            // 37 pixels wide: the median's blocks of 16 values and their tail are both used.
            const CPicture before = RandomPicture(37, 8, bpp, unsigned(size));
            CPicture medianed(before), eroded(before), dilated(before);
            ASSERT_TRUE(medianed.Median(size));
            ASSERT_TRUE(eroded.Erode(size));
            ASSERT_TRUE(dilated.Dilate(size));
            ExpectWindowResult(before, medianed, size, median);
            ExpectWindowResult(before, eroded, size, lowest);
            ExpectWindowResult(before, dilated, size, highest);
        }
    // Sizes of zero, below zero and 1000 are refused, while size 1, whose window is the pixel
    // itself, is accepted.
    CPicture picture(4, 4, 24);
    EXPECT_FALSE(picture.Median(0));
    EXPECT_FALSE(picture.Dilate(-1));
    EXPECT_FALSE(picture.Erode(1000));
    EXPECT_TRUE(picture.Median(1));
}

TEST(Filters, ContourDarkensEdgesOnly) {
    CPicture picture = MakeColourPicture(8, 4, [](long x, long) { return Grey(x < 4 ? 20 : 220); });
    ASSERT_TRUE(picture.Contour());
    EXPECT_EQ(picture.GetPixelColor(0, 1), Grey(255));
    // The step between columns 3 and 4 is 220 - 20 = 200, and the result is 255 - 200 = 55 on both
    // sides of it. Flat areas have no difference and become white.
    EXPECT_EQ(picture.GetPixelColor(3, 1), Grey(55));
    EXPECT_EQ(picture.GetPixelColor(4, 1), Grey(55));
    EXPECT_EQ(picture.GetPixelColor(7, 1), Grey(255));
}

// Averaging palette indices would not average the colours they stand for, so a colour palette has
// to go up to 24 bits first. With a grey palette the index is the level, and the picture can stay
// at 8 bits.
TEST(Filters, PalettePicturesAreRaisedUnlessGrey) {
    const long blur[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    CPicture colours = MakeTaggedPicture(6, 6, 4);
    ASSERT_TRUE(colours.Filter(blur, 3, 9, 0));
    EXPECT_EQ(colours.GetBpp(), 24u);
    CPicture greys = RandomPicture(6, 6, 8, 1);
    ASSERT_TRUE(greys.Median(3));
    EXPECT_EQ(greys.GetBpp(), 8u);
    EXPECT_TRUE(greys.IsGrayScale());
}

TEST(Filters, FilterRefusesBadArguments) {
    CPicture picture(4, 4, 24);
    const long kernel[] = {1};
    EXPECT_FALSE(picture.Filter(nullptr, 3, 1, 0));
    EXPECT_FALSE(picture.Filter(kernel, 0, 1, 0));
    EXPECT_STRNE(picture.GetLastError(), "");
    // The kernel, size and divisor are valid here, so the refusal comes from the empty picture
    // alone.
    EXPECT_FALSE(CPicture().Filter(kernel, 1, 1, 0));
}

TEST(Filters, RepairSmoothsNoiseButKeepsEdges) {
    // Left half dark, right half light, with a small ripple on both.
    auto make = [] {
        // The ripple alternates like a chessboard, giving 56 and 64 on the left and 196 and 204 on
        // the right.
        return MakeColourPicture(
            40, 20, [](long x, long y) { return Grey(uint8_t((x < 20 ? 60 : 200) + ((x + y) % 2 ? 4 : -4))); });
    };
    for (long space = 0; space < 5; ++space) {
        CPicture picture = make();
        ASSERT_TRUE(picture.Repair(0.25f, 10, space)) << space;
        // These neighbours start at 56 and 64, 8 apart, so passing means the ripple has at least
        // halved. Columns 17 and 22 lie close to the step between 19 and 20 and would drift from
        // 60 and 200 if it were smeared.
        const int ripple = std::abs(picture.GetPixelColor(5, 5).rgbGreen - picture.GetPixelColor(6, 5).rgbGreen);
        EXPECT_LT(ripple, 4) << space;
        EXPECT_NEAR(picture.GetPixelColor(17, 10).rgbGreen, 60, 6) << space;
        EXPECT_NEAR(picture.GetPixelColor(22, 10).rgbGreen, 200, 6) << space;
    }
    CPicture picture = make();
    // Each call spoils one argument: a first or second argument of 0, then a space outside the 0
    // to 4 accepted above.
    EXPECT_FALSE(picture.Repair(0, 2, 0));
    EXPECT_FALSE(picture.Repair(0.25f, 0, 0));
    EXPECT_FALSE(picture.Repair(0.25f, 2, 9));
}

TEST(Filters, CancelledMedianStopsEarlyAndKeepsThePicture) {
    const CPicture before = RandomPicture(3000, 2000, 24, 3);
    CPicture picture(before);
    // The request is made before Median starts and still stops it, so starting a filter does not
    // clear an earlier request.
    picture.RequestCancel(true);
    EXPECT_FALSE(picture.Median(3));
    EXPECT_STREQ(picture.GetLastError(), "Cancelled");
    EXPECT_LT(picture.GetProgress(), 100);
    // One comparison from row 0 over the whole image size covers all rows, so even a partly
    // written result would be noticed.
    EXPECT_TRUE(std::equal(before.GetBits(0), before.GetBits(0) + before.GetImageSize(), picture.GetBits(0)));

    // The request has to be withdrawn on the same object before it can filter again; the second
    // run then reaches full progress.
    picture.RequestCancel(false);
    ASSERT_TRUE(picture.Median(3));
    EXPECT_EQ(picture.GetProgress(), 100);
}
