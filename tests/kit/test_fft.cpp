/*
 * Runs FFT2 on small 8-bit grey pictures and checks the spectrum and the way back. Results are
 * compared with the original picture, with known spectra or with a directly summed transform.
 * Without destinations FFT2 overwrites its inputs, so tests that need the original keep a copy. In
 * spectra that are not drawn as magnitudes, level 128 stands for zero and the zero frequency sits
 * at (width / 2, height / 2).
 */
#include <cmath>
#include <complex>
#include <numbers>

#include "kit/fixtures.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

// The grey palette makes index and level the same thing, so tests can read and write levels
// through the pixel index.
CPicture GreyPicture(uint32_t width, uint32_t height, const std::function<uint8_t(long, long)>& level) {
    CPicture picture(width, height, 8);
    picture.SetGrayPalette();
    for (long y = 0; y < long(height); ++y)
        for (long x = 0; x < long(width); ++x) picture.SetPixelIndex(x, y, level(x, y));
    return picture;
}

// The x * y term keeps the pattern from being a plain sum of a row part and a column part. For
// example, Busy(3, 3) is 501 % 256 = 245.
uint8_t Busy(long x, long y) { return uint8_t((x * 37 + y * 91 + x * y * 13) % 256); }

// A failed ASSERT returns only from this helper; the calling test is marked as failed but carries
// on.
void ExpectSamePixels(const CPicture& a, const CPicture& b) {
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    for (long y = 0; y < long(a.GetHeight()); ++y)
        for (long x = 0; x < long(a.GetWidth()); ++x)
            ASSERT_EQ(a.GetPixelIndex(x, y), b.GetPixelIndex(x, y)) << x << "," << y;
}

}  // namespace

TEST(Fourier, ForwardThenInverseGivesThePictureBack) {
    const struct { uint32_t width, height; } sizes[] = {{16, 8}, {15, 9}, {1, 7}};
    for (const auto& size : sizes) {
        const CPicture original = GreyPicture(size.width, size.height, Busy);
        CPicture real(original), imaginary = GreyPicture(size.width, size.height, [](long, long) { return 0; });
        CPicture runner;
        // Direction 1 is forward and -1 inverse. Both calls work in place, so the second reads
        // what the first wrote, and the match must be exact, without a tolerance.
        ASSERT_TRUE(runner.FFT2(&real, &imaginary, nullptr, nullptr, 1, true, false)) << size.width;
        ASSERT_TRUE(runner.FFT2(&real, &imaginary, nullptr, nullptr, -1, true, false)) << size.width;
        ExpectSamePixels(real, original);
        ExpectSamePixels(imaginary, GreyPicture(size.width, size.height, [](long, long) { return 0; }));
        EXPECT_EQ(runner.GetProgress(), 100);
    }
}

TEST(Fourier, DestinationsReceiveTheResultAndAMissingInputIsZero) {
    const CPicture original = GreyPicture(8, 8, Busy);
    CPicture source(original), real, imaginary, back, runner;
    ASSERT_TRUE(runner.FFT2(&source, nullptr, &real, &imaginary, 1, false, false));
    ExpectSamePixels(source, original);
    ASSERT_TRUE(runner.FFT2(&real, &imaginary, &back, nullptr, -1, false, false));
    ExpectSamePixels(back, original);
}

TEST(Fourier, AConstantPictureHasOnlyTheZeroFrequencyAtTheCentre) {
    for (uint32_t width : {8u, 5u}) {
        CPicture real = GreyPicture(width, 4, [](long, long) { return 100; }), imaginary, runner;
        ASSERT_TRUE(runner.FFT2(&real, nullptr, nullptr, &imaginary, 1, true, false));
        for (long y = 0; y < 4; ++y)
            for (long x = 0; x < long(width); ++x) {
                // Width 5 puts the centre at column 5 / 2 = 2, width 8 at column 4.
                const bool centre = x == long(width) / 2 && y == 2;
                EXPECT_EQ(real.GetPixelIndex(x, y) > 128, centre) << x << "," << y;
                EXPECT_EQ(imaginary.GetPixelIndex(x, y), 128);
            }
    }
}

static void MagnitudeMatchesADirectSum(uint32_t width, uint32_t height) {
    CPicture real = GreyPicture(width, height, Busy), imaginary, runner;
    const CPicture original(real);
    ASSERT_TRUE(runner.FFT2(&real, nullptr, nullptr, &imaginary, 1, true, true));
    std::vector<double> magnitude(width * height);
    for (uint32_t v = 0; v < height; ++v)
        for (uint32_t u = 0; u < width; ++u) {
            std::complex<double> sum;
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    sum += double(original.GetPixelIndex(x, y)) *
                           std::polar(1.0, -2 * std::numbers::pi * (double(u * x) / width + double(v * y) / height));
            // Dividing by the square root of the pixel count is the scaling expected of the
            // forward transform.
            magnitude[v * width + u] = std::abs(sum) / std::sqrt(double(width * height));
        }
    const double largest = *std::max_element(magnitude.begin(), magnitude.end());
    for (uint32_t v = 0; v < height; ++v)
        for (uint32_t u = 0; u < width; ++u) {
            // Frequency u shows at column (u + width / 2) mod width.
            const long x = long((u + width / 2) % width), y = long((v + height / 2) % height);
            // The logarithmic scale maps magnitude 0 to level 0 and the largest to 255. The
            // tolerance of 0.51 allows for rounding to a whole level plus a little floating-point
            // error.
            const double expected = 255 * std::log1p(magnitude[v * width + u]) / std::log1p(largest);
            EXPECT_NEAR(real.GetPixelIndex(x, y), expected, 0.51) << u << "," << v;
        }
}

// Lengths of the factors 2, 3 and 5 take the mixed-radix transform, others (7, 11, 13) the chirp
// convolution; a length of 1 is left as it is.
TEST(Fourier, MagnitudeMatchesADirectSumForEveryKindOfLength) {
    // 7 by 5 uses a different method in each direction, 11 by 13 the chirp in both, and 1 by 6 and
    // 10 by 1 leave one direction untouched.
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{7, 5}, {12, 9}, {1, 6}, {11, 13}, {10, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        MagnitudeMatchesADirectSum(width, height);
    }
}

TEST(Fourier, ASpectrumEditedByHandIsReadFromItsPixels) {
    // Zeroing every frequency but the centre leaves the mean level everywhere.
    CPicture real = GreyPicture(8, 4, [](long x, long) { return uint8_t(x < 4 ? 50 : 150); });
    CPicture imaginary, runner;
    ASSERT_TRUE(runner.FFT2(&real, nullptr, nullptr, &imaginary, 1, true, false));
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 8; ++x)
            if (x != 4 || y != 2) {
                // Level 128 means zero in both parts. What remains is the mean, (50 + 150) / 2 =
                // 100.
                real.SetPixelIndex(x, y, 128);
                imaginary.SetPixelIndex(x, y, 128);
            }
    ASSERT_TRUE(runner.FFT2(&real, &imaginary, nullptr, nullptr, -1, true, false));
    ExpectSamePixels(real, GreyPicture(8, 4, [](long, long) { return 100; }));
}

TEST(Fourier, RefusesWhatItCannotTransform) {
    CPicture odd = GreyPicture(6, 4, Busy), small = GreyPicture(3, 4, Busy), runner;
    const CPicture before(odd);
    // Width 6 is not a power of two, and with the sixth argument false that is refused; the input
    // must stay as it was.
    EXPECT_FALSE(runner.FFT2(&odd, nullptr, nullptr, nullptr, 1, false, false));
    EXPECT_STRNE(runner.GetLastError(), "");
    ExpectSamePixels(odd, before);
    EXPECT_FALSE(runner.FFT2(&odd, &small, nullptr, nullptr, 1, true, false));
    EXPECT_FALSE(runner.FFT2(nullptr, nullptr, nullptr, nullptr, 1, true, false));
    // The request goes to the object that runs FFT2, not to the picture being transformed.
    runner.RequestCancel(true);
    CPicture large = GreyPicture(256, 256, Busy);
    EXPECT_FALSE(runner.FFT2(&large, nullptr, nullptr, nullptr, 1, true, false));
    EXPECT_EQ(large.GetPixelIndex(3, 3), Busy(3, 3));
}
