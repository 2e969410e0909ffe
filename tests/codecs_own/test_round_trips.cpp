// Writing and reading back BMP, ICO, TGA, PCX and WBMP, and small hand-made files (run-length
// bitmaps, bitmaps that hold a JPEG or PNG file).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/codecs/picture_files.h"
#include "kit/op_support.h"
#include "kit/picture.h"
#include "support/embedding_bitmap.h"
#include "support/pixels.h"

namespace {

// The order matters: Describe uses the value as an index into its table of suffixes.
enum class KAlpha { kNone, kPlane, kPalette };

// An odd size so that row padding and partial bytes matter; every palette entry in use.
CPicture MakePicture(uint32_t bpp, KAlpha alpha = KAlpha::kNone) {
    // At 1 bit, 37 pixels take five bytes with three bits left over; at 24 bits a row is 111
    // bytes, one short of a multiple of four.
    CPicture picture(37, 13, bpp);
    // The sums wrap at 256, for example 10 + 40 * 7 = 290 becomes 34. Because the factors are odd,
    // no two of up to 256 entries share a value in any channel, so a wrong index always shows as a
    // wrong colour.
    for (uint32_t i = 0; i < picture.GetNumColors(); ++i)
        picture.SetPaletteColor(static_cast<uint8_t>(i), RGBQUAD{uint8_t(10 + i * 7), uint8_t(40 + i * 3),
                                                                 uint8_t(90 + i * 5), uint8_t(255 - i * 9)});
    // The entries hold graded alphas in each palette picture, but they count only when this switch
    // is on.
    picture.AlphaPaletteEnable(alpha == KAlpha::kPalette);
    for (long y = 0; y < 13; ++y) {
        for (long x = 0; x < 37; ++x) {
            // Index and colour change along both axes, so shifted or flipped rows are noticed.
            if (bpp <= 8) picture.SetPixelIndex(x, y, static_cast<uint8_t>((x * 3 + y * 5) % picture.GetNumColors()));
            else picture.SetPixelColor(x, y, RGBQUAD{uint8_t(x * 6), uint8_t(y * 19), uint8_t(x * y), 0});
        }
    }
    // The products wrap at 256: the far corner gives 36 * 12 * 11 = 4752, stored as 144. Row 0 and
    // column 0 are fully clear, and SamePixels compares colours there too, so codecs must not drop
    // the colour of invisible pixels.
    if (alpha == KAlpha::kPlane) {
        picture.AlphaCreate();
        for (long y = 0; y < 13; ++y)
            for (long x = 0; x < 37; ++x) picture.AlphaSet(x, y, static_cast<uint8_t>(x * y * 11));
    }
    picture.SetXDPI(300);
    picture.SetYDPI(150);
    return picture;
}

// One save and load with its expected outcome. keepsAlpha refers to an alpha plane in the picture
// read back, even when the source had its alpha in the palette.
struct SRoundTrip {
    int format;
    uint32_t bpp;
    KAlpha alpha;
    uint32_t storedBpp;  // depth of the picture read back
    bool keepsAlpha;
    bool keepsResolution;
};

// Builds the test's name, such as Bmp8PaletteAlpha for an 8-bit BMP with palette alpha. GoogleTest
// needs names that are unique and free of punctuation. The first table is indexed by the FORMAT_
// value, so it must follow those constants; empty entries are formats not tested here.
std::string Describe(const ::testing::TestParamInfo<SRoundTrip>& info) {
    static const char* const names[] = {"", "Bmp", "", "", "", "Ico", "", "Tga", "Pcx", "Wbmp"};
    static const char* const alphas[] = {"", "Alpha", "PaletteAlpha"};
    return names[info.param.format] + std::to_string(info.param.bpp) + alphas[static_cast<int>(info.param.alpha)];
}

// GoogleTest finds this by argument lookup and prints the name on failure instead of raw bytes.
// The 0 is the parameter's position, which Describe does not use.
void PrintTo(const SRoundTrip& c, std::ostream* os) { *os << Describe({c, 0}); }

class OwnCodecRoundTrip : public ::testing::TestWithParam<SRoundTrip> {};

TEST_P(OwnCodecRoundTrip, ReadsBackWhatItWrote) {
    const SRoundTrip& trip = GetParam();
    CPicture picture = MakePicture(trip.bpp, trip.alpha);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(picture, bytes, trip.format)) << picture.GetLastError();

    // No hint: the format must be recognised from the bytes.
    CPicture back;
    ASSERT_TRUE(DecodePicture(back, bytes.data(), bytes.size())) << back.GetLastError();
    EXPECT_EQ(back.GetType(), trip.format);
    EXPECT_EQ(back.GetBpp(), trip.storedBpp);
    EXPECT_EQ(back.AlphaIsValid(), trip.keepsAlpha);
    // Without a kept alpha only the colours are compared, as for a PCX made from a picture with an
    // alpha plane. With it, SamePixels can match palette alpha in the source against a plane in
    // the result.
    EXPECT_TRUE(SamePixels(picture, back, trip.keepsAlpha));
    if (trip.keepsResolution) {
        EXPECT_EQ(back.GetXDPI(), 300);
        EXPECT_EQ(back.GetYDPI(), 150);
    }
}

// The rows also record the conversions: BMP, ICO and TGA turn palette pictures with alpha into 24
// bits plus a plane, TGA widens 1 and 4 bits to 8, and PCX drops alpha. WBMP has its own test
// because it reduces everything to two levels.
INSTANTIATE_TEST_SUITE_P(Formats, OwnCodecRoundTrip,
                         ::testing::Values(SRoundTrip{FORMAT_BMP, 1, KAlpha::kNone, 1, false, true},
                                           SRoundTrip{FORMAT_BMP, 4, KAlpha::kNone, 4, false, true},
                                           SRoundTrip{FORMAT_BMP, 8, KAlpha::kNone, 8, false, true},
                                           SRoundTrip{FORMAT_BMP, 24, KAlpha::kNone, 24, false, true},
                                           SRoundTrip{FORMAT_BMP, 24, KAlpha::kPlane, 24, true, true},
                                           SRoundTrip{FORMAT_BMP, 8, KAlpha::kPlane, 24, true, true},
                                           SRoundTrip{FORMAT_BMP, 8, KAlpha::kPalette, 24, true, true},
                                           SRoundTrip{FORMAT_ICO, 1, KAlpha::kNone, 1, false, false},
                                           SRoundTrip{FORMAT_ICO, 4, KAlpha::kNone, 4, false, false},
                                           SRoundTrip{FORMAT_ICO, 8, KAlpha::kNone, 8, false, false},
                                           SRoundTrip{FORMAT_ICO, 24, KAlpha::kNone, 24, false, false},
                                           SRoundTrip{FORMAT_ICO, 24, KAlpha::kPlane, 24, true, false},
                                           SRoundTrip{FORMAT_ICO, 4, KAlpha::kPlane, 24, true, false},
                                           SRoundTrip{FORMAT_ICO, 8, KAlpha::kPalette, 24, true, false},
                                           SRoundTrip{FORMAT_TGA, 1, KAlpha::kNone, 8, false, false},
                                           SRoundTrip{FORMAT_TGA, 4, KAlpha::kNone, 8, false, false},
                                           SRoundTrip{FORMAT_TGA, 8, KAlpha::kNone, 8, false, false},
                                           SRoundTrip{FORMAT_TGA, 24, KAlpha::kNone, 24, false, false},
                                           SRoundTrip{FORMAT_TGA, 24, KAlpha::kPlane, 24, true, false},
                                           SRoundTrip{FORMAT_TGA, 8, KAlpha::kPlane, 24, true, false},
                                           SRoundTrip{FORMAT_TGA, 4, KAlpha::kPalette, 24, true, false},
                                           SRoundTrip{FORMAT_PCX, 1, KAlpha::kNone, 1, false, true},
                                           SRoundTrip{FORMAT_PCX, 4, KAlpha::kNone, 4, false, true},
                                           SRoundTrip{FORMAT_PCX, 8, KAlpha::kNone, 8, false, true},
                                           SRoundTrip{FORMAT_PCX, 24, KAlpha::kNone, 24, false, true},
                                           SRoundTrip{FORMAT_PCX, 24, KAlpha::kPlane, 24, false, true}),
                         Describe);

// The expected threshold for WBMP: a luminance of 128 or more is white.
bool IsLight(RGBQUAD c) { return Luminance(c.rgbRed, c.rgbGreen, c.rgbBlue) >= 128; }

TEST(Wbmp, WritesEveryDepthByBrightness) {
    for (uint32_t bpp : {1u, 8u, 24u}) {
        const CPicture picture = MakePicture(bpp);
        // The encoder works on a copy, so the const original stays the reference for the pixels.
        CPicture copy(picture);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodePicture(copy, bytes, FORMAT_WBMP)) << copy.GetLastError();
        CPicture back;
        // The format is named here because WBMP files have no signature to recognise them by.
        ASSERT_TRUE(DecodePicture(back, bytes.data(), bytes.size(), FORMAT_WBMP)) << back.GetLastError();
        ASSERT_EQ(back.GetBpp(), 1u);
        // With black fixed at 0 and white at 1, the index alone can be compared with IsLight
        // below.
        EXPECT_EQ(back.GetPaletteColor(0), (RGBQUAD{0, 0, 0, 0}));
        EXPECT_EQ(back.GetPaletteColor(1), (RGBQUAD{255, 255, 255, 0}));
        for (long y = 0; y < 13; ++y)
            for (long x = 0; x < 37; ++x)
                ASSERT_EQ(back.GetPixelIndex(x, y), IsLight(picture.GetPixelColor(x, y)) ? 1 : 0)
                    << bpp << " bits, pixel " << x << ", " << y;
    }
}

TEST(Ico, TransparentIndexBecomesTheAndMask) {
    CPicture picture = MakePicture(8);
    picture.SetTransIndex(5);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(picture, bytes, FORMAT_ICO)) << picture.GetLastError();
    CPicture back;
    ASSERT_TRUE(DecodePicture(back, bytes.data(), bytes.size(), FORMAT_ICO)) << back.GetLastError();
    ASSERT_TRUE(back.AlphaIsValid());
    // Alpha is left out: the source has only an index and counts as opaque everywhere, while the
    // result is clear at index 5. The loop below checks the mask, and this line that the colours
    // under it survive.
    EXPECT_TRUE(SamePixels(picture, back, false));
    for (long y = 0; y < 13; ++y)
        for (long x = 0; x < 37; ++x)
            ASSERT_EQ(back.AlphaGet(x, y), picture.GetPixelIndex(x, y) == 5 ? 0 : 255) << x << ", " << y;
}

TEST(Ico, RefusesPicturesLargerThanAnIcon) {
    // One pixel too wide. An icon's directory keeps each side in a single byte, where 0 stands for
    // 256, so 256 is the largest size and must still be accepted.
    CPicture picture(257, 16, 24);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(EncodePicture(picture, bytes, FORMAT_ICO));
    EXPECT_NE(std::string(picture.GetLastError()).find("256 x 256"), std::string::npos);
    CPicture largest(256, 256, 8);
    EXPECT_TRUE(EncodePicture(largest, bytes, FORMAT_ICO)) << largest.GetLastError();
}

TEST(Ico, ReadsPngImages) {
    const CPicture picture = MakePicture(24, KAlpha::kPlane);
    CPicture copy(picture);
    std::vector<uint8_t> png;
    if (!EncodePicture(copy, png, FORMAT_PNG)) GTEST_SKIP() << "PNG writing is not available: " << copy.GetLastError();
    // The six-byte icon header announcing one image, then the first eight bytes of its entry: 37 x
    // 13, one plane, 32 bits.
    std::vector<uint8_t> icon = {0, 0, 1, 0, 1, 0, 37, 13, 0, 0, 1, 0, 32, 0};
    // The entry ends with the data's size and its offset, both little-endian. The offset is 22,
    // the 6 bytes of header plus the 16 of the entry.
    for (uint32_t value : {static_cast<uint32_t>(png.size()), 22u})
        for (int i = 0; i < 4; ++i) icon.push_back(static_cast<uint8_t>(value >> (8 * i)));
    icon.insert(icon.end(), png.begin(), png.end());
    CPicture back;
    ASSERT_TRUE(DecodePicture(back, icon.data(), icon.size())) << back.GetLastError();
    // The container decides the type, although the pixels come from a PNG file.
    EXPECT_EQ(back.GetType(), FORMAT_ICO);
    EXPECT_TRUE(SamePixels(picture, back));
}

// Run-length bitmaps made by hand: runs, literal pixels, runs past the row end, a move, the end.
struct SRunLengthCase {
    uint32_t bpp;
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> rows;  // expected indices, bottom row first
};

std::vector<uint8_t> RunLengthBitmap(const SRunLengthCase& c) {
    const uint32_t colours = 1u << c.bpp;
    // The pixel data follows the 14-byte file header, the 40-byte info header and the palette:
    // 1078 for 8 bits, 118 for 4. Fields not set below stay zero; a zero colour count means the
    // full palette for the depth.
    const uint32_t offset = 14 + 40 + colours * 4;
    std::vector<uint8_t> file(offset, 0);
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, offset + static_cast<uint32_t>(c.data.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, c.width);
    // A positive height means that rows are stored from the bottom up, the order in which the
    // cases list them.
    put32(22, c.height);
    file[26] = 1;
    file[28] = static_cast<uint8_t>(c.bpp);
    // Compression 1 is run-length coding for 8 bits, 2 the one for 4 bits.
    put32(30, c.bpp == 8 ? 1 : 2);
    put32(34, static_cast<uint32_t>(c.data.size()));
    for (uint32_t i = 0; i < colours; ++i) file[54 + 4 * i] = static_cast<uint8_t>(i);  // blue = index
    file.insert(file.end(), c.data.begin(), c.data.end());
    return file;
}

TEST(Bmp, DecodesRunLengthData) {
    // In the first case the row holds 1 1, then 2 3 1, so the run of five 2s has room for one
    // pixel and the other four are dropped. The move then leads from column 0 of row 1 to column 2
    // of row 2, where a single 3 is set. Pixels that were skipped must read as index 0.
    const SRunLengthCase cases[] = {
        {8,
         6,
         3,
         {2, 1, 0, 3, 2, 3, 1, 0, 5, 2, 0, 0,  // run, literal (padded), run past the end, end of line
          0, 2, 2, 1,                          // move 2 right and 1 up
          1, 3, 0, 1},                         // run, end of bitmap
         {{1, 1, 2, 3, 1, 2}, {0, 0, 0, 0, 0, 0}, {0, 0, 3, 0, 0, 0}}},
        {4,
         5,
         2,
         {5, 0x12, 0, 0,            // a run alternates two nibbles
          0, 3, 0x34, 0x50, 0, 1},  // three literal nibbles in two bytes
         {{1, 2, 1, 2, 1}, {3, 4, 5, 0, 0}}},
    };
    for (const SRunLengthCase& c : cases) {
        const std::vector<uint8_t> file = RunLengthBitmap(c);
        CPicture picture;
        ASSERT_TRUE(DecodePicture(picture, file.data(), file.size(), FORMAT_BMP)) << picture.GetLastError();
        ASSERT_EQ(picture.GetBpp(), c.bpp);
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                EXPECT_EQ(picture.GetPixelIndex(x, y), c.rows[y][x]) << c.bpp << " bits, pixel " << x << ", " << y;
    }
}

TEST(Bmp, DecodesEmbeddedJpegAndPngFiles) {
    CPicture original = MakePicture(24);
    // Pairs the compression value in the bitmap's header with the format of the file it holds.
    for (const auto& [compression, format] : {std::pair{4u, FORMAT_JPG}, std::pair{5u, FORMAT_PNG}}) {
        std::vector<uint8_t> embedded;
        ASSERT_TRUE(EncodePicture(original, embedded, format));
        CPicture direct;
        // JPEG is lossy, so the bitmap is compared with a direct decoding of the same embedded
        // bytes and not with the original.
        ASSERT_TRUE(DecodePicture(direct, embedded.data(), embedded.size(), format));
        const std::vector<uint8_t> file = EmbeddingBitmap(compression, embedded, 37, 13);
        CPicture picture;
        ASSERT_TRUE(DecodePicture(picture, file.data(), file.size(), FORMAT_UNKNOWN)) << picture.GetLastError();
        EXPECT_EQ(picture.GetType(), FORMAT_BMP);
        EXPECT_TRUE(SamePixels(direct, picture)) << compression;
        // The embedded file was written from a picture of 300 x 150 dpi; that resolution must not
        // show through.
        EXPECT_EQ(picture.GetXDPI(), 96);
    }
}

TEST(Bmp, DamagedEmbeddedDataNamesItsFormat) {
    // These bytes match neither a JPEG nor a PNG signature, while the bitmap around them is built
    // as in the test above. The failure thus comes from the inner data, and the message has to say
    // which format that was.
    const std::vector<uint8_t> garbage(200, 0x5A);
    for (const auto& [compression, format] : {std::pair{4u, "JPEG"}, std::pair{5u, "PNG"}}) {
        const std::vector<uint8_t> file = EmbeddingBitmap(compression, garbage, 37, 13);
        CPicture picture;
        EXPECT_FALSE(DecodePicture(picture, file.data(), file.size(), FORMAT_BMP));
        EXPECT_NE(std::string(picture.GetLastError()).find(std::string("bitmap's ") + format + " data"),
                  std::string::npos)
            << picture.GetLastError();
    }
}

}  // namespace
