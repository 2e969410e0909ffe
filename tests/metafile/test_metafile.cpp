// Reading WMF and EMF files: the reference drawings, small metafiles made here that pin down
// mapping, fills, objects, bitmaps and text, and damaged input.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/codecs/metafile_player.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

using Data = std::vector<uint8_t>;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Writes the low 16 bits, low byte first. Higher bits are dropped, so a negative coordinate keeps
// its two's complement form: -100 becomes the bytes 9C FF.
void Put16(Data& data, uint32_t value) {
    data.push_back(static_cast<uint8_t>(value));
    data.push_back(static_cast<uint8_t>(value >> 8));
}

// The low word goes first, which together with Put16 gives the little-endian order of both file
// formats.
void Put32(Data& data, uint32_t value) {
    Put16(data, value & 0xFFFF);
    Put16(data, value >> 16);
}

// Lets a float travel through the integer lists that CEmfMaker::Record takes. The bits are copied,
// not converted: 0.5f becomes 0x3F000000.
int32_t FloatBits(float value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A file that cannot be opened gives an empty vector and no error, so callers that loop over the
// bytes must check for that.
Data ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A device-independent bitmap of 2 x 2 pixels given top-left, top-right, bottom-left, bottom-right.
Data Dib2x2(uint32_t bpp, const std::vector<COLORREF>& pixels, bool topDown = false) {
    // The palette holds the distinct colours in order of first appearance: red, blue, blue, red
    // gives red index 0 and blue index 1. Callers must not pass more colours than the depth can
    // index, which means two for 1 bit.
    std::vector<COLORREF> palette;
    if (bpp <= 8)
        for (COLORREF c : pixels)
            if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    Data dib;
    // The 40-byte BITMAPINFOHEADER starts here: its own size, width, height, planes and depth,
    // then six more 32-bit fields.
    Put32(dib, 40);
    Put32(dib, 2);
    // A negative height marks a bitmap whose rows are stored from the top down.
    Put32(dib, topDown ? static_cast<uint32_t>(-2) : 2);
    Put16(dib, 1);
    Put16(dib, bpp);
    // Field 4 of these six is the number of palette colours. It lies at byte 32, where the stretch
    // test below reads it back to find the pixels.
    for (int i = 0; i < 6; ++i) Put32(dib, i == 4 ? static_cast<uint32_t>(palette.size()) : 0);
    // A palette entry is stored as blue, green, red, zero, the reverse of COLORREF, so red and
    // blue change places here.
    for (COLORREF c : palette) Put32(dib, GetBValue(c) | GetGValue(c) << 8 | GetRValue(c) << 16);
    for (int stored = 0; stored < 2; ++stored) {
        const int row = topDown ? stored : 1 - stored;  // rows of a bottom-up bitmap start at the bottom
        Data bytes;
        uint32_t packed = 0;
        for (int x = 0; x < 2; ++x) {
            const COLORREF c = pixels[row * 2 + x];
            // Above 8 bits the palette is empty and this index is 0, but then no branch below uses
            // it.
            const auto index = static_cast<uint32_t>(std::find(palette.begin(), palette.end(), c) - palette.begin());
            // The left pixel takes the highest bits. Indices 0 and 1 pack to 0x40 at 1 bit, and
            // indices 2 and 3 pack to 0x23 at 4 bits.
            if (bpp == 1) packed |= index << (7 - x);
            if (bpp == 4) packed |= index << (4 - 4 * x);
            if (bpp == 8) bytes.push_back(static_cast<uint8_t>(index));
            if (bpp >= 24) bytes.insert(bytes.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
            if (bpp == 32) bytes.push_back(0);
        }
        if (bpp < 8) bytes.push_back(static_cast<uint8_t>(packed));
        // Bitmap rows are padded to a multiple of four bytes: two 24-bit pixels take 6 bytes and
        // are stored in 8.
        bytes.resize(4 * ((bytes.size() + 3) / 4));
        dib.insert(dib.end(), bytes.begin(), bytes.end());
    }
    return dib;
}

// A Windows metafile whose placeable box is 100 x 100 units at 100 units per inch: 72 x 72 pixels.
// What it draws fills the picture, so cases paint a background over their whole window first.
class CWmfMaker {
public:
    // words: the record's 16-bit parameters in file order.
    CWmfMaker& Record(uint16_t function, std::initializer_list<int> words) { return Record(function, Data(), words); }
    // The size field counts 16-bit words and includes itself and the function number, hence the 3:
    // a rectangle with four parameters is 7 words long. The tail is written after the words
    // although it comes first in the argument list, and it needs an even length or the size would
    // be one byte short.
    CWmfMaker& Record(uint16_t function, const Data& tail, std::initializer_list<int> words = {}) {
        Put32(m_records, static_cast<uint32_t>(3 + words.size() + tail.size() / 2));
        Put16(m_records, function);
        for (int word : words) Put16(m_records, static_cast<uint16_t>(word));
        m_records.insert(m_records.end(), tail.begin(), tail.end());
        return *this;
    }
    // WMF stores rectangle parameters backwards, from bottom to left. EMF rectangles use the
    // natural order.
    CWmfMaker& Rect(int left, int top, int right, int bottom) { return Record(0x041B, {bottom, right, top, left}); }
    // The colour is split into two words, low word first. The record names no slot: the reader
    // puts the brush in the lowest free one, so the order of creation decides the number to pass
    // to Select.
    CWmfMaker& Brush(COLORREF c, int style = 0, int hatch = 0) {
        return Record(0x02FC, {style, static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16), hatch});
    }
    // Width is stored as a point, so a zero for its unused y part follows it.
    CWmfMaker& Pen(int style, COLORREF c, int width = 0) {
        return Record(0x02FA, {style, width, 0, static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)});
    }
    CWmfMaker& Select(int slot) { return Record(0x012D, {slot}); }
    // Anisotropic mapping of a window, painted white; slot 0 holds a null pen and slot 1 the
    // white brush, so that the next objects go to slots 2 and up.
    CWmfMaker& Window(int orgX, int orgY, int extX, int extY) {
        // Mapping mode 8 is anisotropic and must come before the window records, as the extents
        // only count in a scalable mode. Origin and extent are both stored y first.
        Record(0x0103, {8}).Record(0x020B, {orgY, orgX}).Record(0x020C, {extY, extX});
        // Pen style 5 is the null pen. It keeps outlines out of the picture, so that the colours
        // sampled come from fills alone.
        Pen(5, kBlack).Select(0).Brush(kWhite).Select(1);
        // Extents may be negative to turn an axis round, so the corners are sorted: origin 100
        // with extent -100 still paints from 0 to 100.
        return Rect(std::min(orgX, orgX + extX), std::min(orgY, orgY + extY), std::max(orgX, orgX + extX),
                    std::max(orgY, orgY + extY));
    }

    // Puts the headers and the end record around the records gathered so far. The placeable header
    // takes 22 bytes and the standard one 18, so the first record starts at byte 40; the damage
    // cases below patch and cut the data at these offsets.
    Data Build(int boxWidth = 100, int boxHeight = 100) const {
        Data data;
        Put32(data, 0x9AC6CDD7);
        // A zero handle, then the box as left, top, right, bottom, then units per inch. A box of
        // 100 units at 100 per inch is one inch, or 72 pixels at 72 dpi.
        for (int value : {0, 0, 0, boxWidth, boxHeight, 100}) Put16(data, value);
        Put32(data, 0);
        Put16(data, 0);  // checksum: readers do not insist on it
        // The standard header begins here: a file type of 1, the header's own length of 9 words
        // and the format version.
        Put16(data, 1);
        Put16(data, 9);
        Put16(data, 0x300);
        // The file size is counted in words and covers the standard header, the records and the
        // 3-word end record, but not the placeable header.
        Put32(data, static_cast<uint32_t>(9 + m_records.size() / 2 + 3));
        Put16(data, 16);  // object slots
        Put32(data, 0);
        Put16(data, 0);
        data.insert(data.end(), m_records.begin(), m_records.end());
        // The end record is 3 words long with function 0. These are the last six bytes of the
        // file, and the garbage test inserts its data just before them.
        Put32(data, 3);
        Put16(data, 0);
        return data;
    }

private:
    Data m_records;
};

// An enhanced metafile whose frame is one inch square on a 100 dpi device: device units 0-100
// cover the picture, which reads as 72 x 72 pixels.
class CEmfMaker {
public:
    // Turns each value into four bytes and hands over to the other overload, which alone keeps the
    // record count.
    CEmfMaker& Record(uint32_t type, std::initializer_list<int32_t> values) {
        Data payload;
        for (int32_t value : values) Put32(payload, static_cast<uint32_t>(value));
        return Record(type, payload);
    }
    // Unlike WMF, sizes here are in bytes and include the 8 bytes of type and size. The payload
    // length should be a multiple of four, as EMF records are aligned that way.
    CEmfMaker& Record(uint32_t type, const Data& payload) {
        Put32(m_records, type);
        Put32(m_records, static_cast<uint32_t>(8 + payload.size()));
        m_records.insert(m_records.end(), payload.begin(), payload.end());
        ++m_count;
        return *this;
    }
    // An EMF record names its own object index, so slots do not depend on the order of creation as
    // they do in CWmfMaker.
    CEmfMaker& Brush(uint32_t handle, COLORREF c) { return Record(39, {int32_t(handle), 0, int32_t(c), 0}); }
    // Handles with the top bit set mean stock objects and not table slots: 0x80000008 is the null
    // pen.
    CEmfMaker& Select(uint32_t handle) { return Record(37, {int32_t(handle)}); }
    CEmfMaker& Rect(int left, int top, int right, int bottom) { return Record(43, {left, top, right, bottom}); }
    // A red brush in slot 1 and the null pen.
    CEmfMaker& RedFill() { return Brush(1, kRed).Select(1).Select(0x80000008); }

    // The handles argument is the size of the object table the header declares. A case can lower
    // it to make ordinary indices fall outside the table.
    Data Build(uint16_t handles = 16) const {
        Data data;
        Put32(data, 1);
        Put32(data, 108);
        // First the bounds in device units, then the frame in hundredths of a millimetre: 2540 is
        // 25.4 mm, one inch, which gives 72 pixels.
        for (int32_t value : {0, 0, 100, 100, 0, 0, 2540, 2540}) Put32(data, static_cast<uint32_t>(value));
        Put32(data, 0x464D4520);
        Put32(data, 0x10000);
        // The total in bytes is the 108-byte header, the records and the 20-byte end record.
        Put32(data, static_cast<uint32_t>(108 + m_records.size() + 20));
        // The header and the end record count as records too, hence the 2.
        Put32(data, m_count + 2);
        Put16(data, handles);
        Put16(data, 0);
        // The device is given as 1000 pixels over 254 mm, ten inches, which makes 100 dpi. The
        // last pair repeats that size in micrometres and must agree with it.
        for (uint32_t value : {0u, 0u, 0u, 1000u, 1000u, 254u, 254u, 0u, 0u, 0u, 254000u, 254000u}) Put32(data, value);
        data.insert(data.end(), m_records.begin(), m_records.end());
        // The end record has type 14 and no palette, and repeats its size of 20 as the last field.
        // The garbage test relies on this length to insert data in front of it.
        for (uint32_t value : {14u, 20u, 0u, 16u, 20u}) Put32(data, value);
        return data;
    }

private:
    Data m_records;
    uint32_t m_count = 0;
};

// A failed read is reported as a test failure but does not stop the caller, which gets the picture
// in whatever state the decoder left it.
CPicture Decode(const Data& data) {
    CPicture picture;
    EXPECT_TRUE(DecodePicture(picture, data.data(), data.size())) << picture.GetLastError();
    return picture;
}

// Colour at x, y counted from the top.
COLORREF At(const CPicture& picture, long x, long yFromTop) {
    // Turns the row over, because GetPixelColor counts from the bottom: in a picture 72 high, row
    // 0 becomes 71.
    return RGBQUADtoRGB(picture.GetPixelColor(x, static_cast<long>(picture.GetHeight()) - 1 - yFromTop));
}

// The colours at the centres of the four quadrants: top-left, top-right, bottom-left, bottom-right.
std::vector<COLORREF> Quadrants(const CPicture& picture) {
    // For 72 x 72 pixels the samples lie at 18 and 54, well away from the middle at 36, where
    // blended edges could spoil an exact comparison.
    const long w = picture.GetWidth();
    const long h = picture.GetHeight();
    return {At(picture, w / 4, h / 4), At(picture, 3 * w / 4, h / 4), At(picture, w / 4, 3 * h / 4),
            At(picture, 3 * w / 4, 3 * h / 4)};
}

// The index follows the order in which Quadrants returns its colours, as do TL, TR, BL and BR.
std::vector<COLORREF> OnlyRedIn(int quadrant) {
    std::vector<COLORREF> expected(4, kWhite);
    expected[quadrant] = kRed;
    return expected;
}

// Averages the difference over the three colour channels, from 0 for equal pictures to 255 at
// most. The second picture must be at least as large as the first, and the first must not be empty
// or the division is by zero.
double MeanAbsoluteDifference(const CPicture& a, const CPicture& b) {
    double total = 0;
    for (uint32_t y = 0; y < a.GetHeight(); ++y) {
        for (uint32_t x = 0; x < a.GetWidth(); ++x) {
            const RGBQUAD p = a.GetPixelColor(x, y, false);
            const RGBQUAD q = b.GetPixelColor(x, y, false);
            total +=
                std::abs(p.rgbRed - q.rgbRed) + std::abs(p.rgbGreen - q.rgbGreen) + std::abs(p.rgbBlue - q.rgbBlue);
        }
    }
    return total / (3.0 * a.GetWidth() * a.GetHeight());
}

enum KTopLeft { TL = 0, TR = 1, BL = 2, BR = 3 };

// ---- the reference drawings

struct SReferenceCase {
    const char* file;
    const char* reference;
    double dpi;        // 0: drawn at the reference's own size
    double threshold;  // mean absolute difference per channel allowed
};

// GoogleTest finds this function by the type's namespace and uses it to describe the case in
// failure messages, so it has to stay beside the struct.
void PrintTo(const SReferenceCase& c, std::ostream* os) { *os << c.file << " at " << c.dpi << " dpi"; }

class MetafileReference : public ::testing::TestWithParam<SReferenceCase> {};

TEST_P(MetafileReference, IsCloseToItsReferenceRendering) {
    REQUIRE_TESTDATA();
    const SReferenceCase& c = GetParam();
    const CPicture reference = LoadedPicture(TestPicture(std::string("valid/") + c.reference), FORMAT_PNG);
    // Without a readable reference there is nothing to compare with, so the case is skipped and
    // not failed.
    if (!reference.IsValid()) GTEST_SKIP() << "the reference PNG cannot be read yet: " << reference.GetLastError();
    const Data data = ReadFile(TestPicture(std::string("valid/") + c.file));
    uint32_t width = reference.GetWidth();
    uint32_t height = reference.GetHeight();
    std::string error;
    // With a dpi the metafile has to arrive at the reference's size on its own, since
    // MeasureMetafile replaces width and height. With 0 the reference's size is simply passed on
    // to the renderer.
    if (c.dpi > 0) {
        ASSERT_TRUE(MeasureMetafile(data.data(), data.size(), c.dpi, width, height, error)) << error;
        ASSERT_EQ(width, reference.GetWidth());
        ASSERT_EQ(height, reference.GetHeight());
    }
    CPicture picture;
    ASSERT_TRUE(RenderMetafile(data.data(), data.size(), width, height, picture, error)) << error;
    // A threshold of 8 allows an average error of about 3 per cent of the channel range, which
    // leaves room for differences in edge smoothing.
    EXPECT_LT(MeanAbsoluteDifference(picture, reference), c.threshold);
}

INSTANTIATE_TEST_SUITE_P(Drawings, MetafileReference,
                         ::testing::Values(SReferenceCase{"drawing.wmf", "drawing_wmf_ref.png", 72, 8},
                                           SReferenceCase{"drawing.wmf", "drawing_wmf_ref_144.png", 144, 5},
                                           SReferenceCase{"drawing.emf", "drawing_emf_ref.png", 0, 1}));

TEST(MetafileCodec, ReadsBothKindsAt72DotsPerInch) {
    REQUIRE_TESTDATA();
    for (const char* file : {"valid/drawing.wmf", "valid/drawing.emf"}) {
        const CPicture picture = LoadedPicture(TestPicture(file));
        ASSERT_TRUE(picture.IsValid()) << file << ": " << picture.GetLastError();
        // Both kinds of file report FORMAT_WMF; there is no separate type for the enhanced one
        // here.
        EXPECT_EQ(picture.GetType(), FORMAT_WMF);
        EXPECT_EQ(picture.GetWidth(), 82u) << file;
        EXPECT_EQ(picture.GetHeight(), 82u) << file;
        EXPECT_EQ(picture.GetBpp(), 24u);
        EXPECT_EQ(picture.GetXDPI(), 72);
        EXPECT_EQ(At(picture, 41, 41), kRed) << file;  // the circle's middle
        EXPECT_EQ(At(picture, 1, 1), kWhite) << file;  // outside it
    }
}

TEST(MetafileCodec, OversizedPicturesAreDrawnSmallerKeepingTheirShape) {
    // 300 x 150 inches would be 21600 x 10800 pixels.
    CWmfMaker maker;
    // The square window is stretched over a box twice as wide as high, so the 50 x 50 rectangle
    // still covers exactly the top left quarter.
    maker.Window(0, 0, 100, 100).Brush(kRed).Select(2).Rect(0, 0, 50, 50);
    const CPicture picture = Decode(maker.Build(30000, 15000));
    ASSERT_TRUE(picture.IsValid());
    // The limit is 2^24 pixels, which for a 2:1 shape allows about 5792 x 2896.
    EXPECT_LE(uint64_t{picture.GetWidth()} * picture.GetHeight(), uint64_t{1} << 24);
    // Guards the other side: the picture must not be shrunk much further than the limit requires.
    EXPECT_GT(picture.GetWidth(), 2000u);
    // One pixel of tolerance covers the rounding of the two sides.
    EXPECT_NEAR(picture.GetWidth(), 2.0 * picture.GetHeight(), 1);
    EXPECT_EQ(Quadrants(picture), OnlyRedIn(TL));
}

// ---- mapping, paths and fills pinned down by small files

// Something drawn by a metafile made with Maker, and the colours it leaves in the quadrants.
template <typename Maker>
struct SDrawCase {
    const char* name;
    // Adds the case's records to a maker that the test supplies and later builds, so a case holds
    // only what is special about it.
    std::function<void(Maker&)> draw;
    std::vector<COLORREF> quadrants;
};

void ExpectQuadrants(const Data& data, const std::vector<COLORREF>& expected) {
    const CPicture picture = Decode(data);
    // The size is asserted first because the sample points are derived from it.
    ASSERT_EQ(picture.GetWidth(), 72u);
    ASSERT_EQ(picture.GetHeight(), 72u);
    EXPECT_EQ(Quadrants(picture), expected);
}

template <typename Maker>
void PrintTo(const SDrawCase<Maker>& c, std::ostream* os) {
    *os << c.name;
}

using KEmfCase = SDrawCase<CEmfMaker>;
class EmfDrawing : public ::testing::TestWithParam<KEmfCase> {};

TEST_P(EmfDrawing, LandsWhereTheRecordsSay) {
    CEmfMaker maker;
    // Runs before every case, so a shape is filled red without an outline unless the case selects
    // something else.
    maker.RedFill();
    GetParam().draw(maker);
    ExpectQuadrants(maker.Build(), GetParam().quadrants);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmfDrawing,
    ::testing::Values(
        KEmfCase{"DeviceUnits", [](CEmfMaker& m) { m.Rect(0, 50, 50, 100); }, OnlyRedIn(BL)},
        KEmfCase{"AnisotropicWindowAndViewport",
                 [](CEmfMaker& m) {
                     // A window of 200 units starting at 1000 maps to 100 device units. In the
                     // next line x runs from 1100 to 1200, giving 50 to 100, and y from 1000 to
                     // 1100, giving 0 to 50: the top right.
                     m.Record(17, {8}).Record(10, {1000, 1000}).Record(9, {200, 200}).Record(11, {100, 100});
                     m.Rect(1100, 1000, 1200, 1100);
                 },
                 OnlyRedIn(TR)},
        KEmfCase{"IsotropicKeepsTheAspect",
                 [](CEmfMaker& m) {
                     // The scales would be 1 across and 0.5 down. Isotropic mode uses the smaller
                     // for both, so the 100 x 100 rectangle shrinks to 50 x 50.
                     m.Record(17, {7}).Record(9, {100, 200}).Record(11, {100, 100});
                     m.Rect(0, 0, 100, 100);
                 },
                 OnlyRedIn(TL)},
        KEmfCase{"ViewportOrigin",
                 [](CEmfMaker& m) {
                     // Only the viewport origin moves, so the rectangle from 0 to 50 lands at 50
                     // to 100 both ways.
                     m.Record(12, {50, 50}).Rect(0, 0, 50, 50);
                 },
                 OnlyRedIn(BR)},
        KEmfCase{"HimetricCountsUpwards", [](CEmfMaker& m) { m.Record(17, {3}).Rect(0, -1270, 1270, -2540); },
                 OnlyRedIn(BL)},
        KEmfCase{"WorldTransform",
                 [](CEmfMaker& m) {
                     // The matrix halves both axes and then shifts x by 50: x from 0 to 100
                     // becomes 50 to 100, and y becomes 0 to 50.
                     m.Record(35, {FloatBits(0.5f), 0, 0, FloatBits(0.5f), FloatBits(50), 0});
                     m.Rect(0, 0, 100, 100);
                 },
                 OnlyRedIn(TR)},
        KEmfCase{"WorldTransformMultiplied",
                 [](CEmfMaker& m) {
                     m.Record(35, {FloatBits(0.5f), 0, 0, FloatBits(0.5f), 0, 0});
                     // Mode 2 multiplies from the left, so the new shift applies before the
                     // existing halving: 0 goes to 100 and then 50, and 100 goes to 200 and then
                     // 100. In the opposite order the rectangle would start at 100, outside the
                     // picture.
                     m.Record(36, {FloatBits(1), 0, 0, FloatBits(1), FloatBits(100), FloatBits(100), 2});
                     m.Rect(0, 0, 100, 100);
                 },
                 OnlyRedIn(BR)},
        KEmfCase{"PathOfJoinedLines",
                 [](CEmfMaker& m) {
                     // Begins a path and walks three corners of the lower left square. The next
                     // line adds the fourth, closes the figure, ends the path and fills it; the
                     // path must be ended before it can be filled.
                     m.Record(59, {}).Record(27, {0, 50}).Record(54, {50, 50}).Record(54, {50, 100});
                     m.Record(54, {0, 100}).Record(61, {}).Record(60, {}).Record(62, {0, 0, 100, 100});
                 },
                 OnlyRedIn(BL)},
        KEmfCase{"PathWithoutFillDrawsNothing",
                 [](CEmfMaker& m) { m.Record(59, {}).Rect(0, 0, 100, 100).Record(60, {}).Record(68, {}); },
                 std::vector<COLORREF>(4, kWhite)},
        KEmfCase{"ClipExcludesAndIntersects",
                 [](CEmfMaker& m) {
                     // The clip is first cut to the top half and then loses its left part, so a
                     // rectangle over the whole picture shows only at the top right.
                     m.Record(30, {0, 0, 100, 50}).Record(29, {0, 0, 50, 50}).Rect(0, 0, 100, 100);
                 },
                 OnlyRedIn(TR)},
        KEmfCase{"RestoreDcDropsTheClip",
                 [](CEmfMaker& m) {
                     // The value -1 restores the latest saved state. If the 10 x 10 clip survived,
                     // the rectangle would lie wholly outside it and nothing would show.
                     m.Record(33, {}).Record(30, {0, 0, 10, 10}).Record(34, {-1}).Rect(50, 50, 100, 100);
                 },
                 OnlyRedIn(BR)},
        KEmfCase{"PieFillsItsQuarter",
                 // A counter-clockwise pie from the bottom of the circle round to its right.
                 [](CEmfMaker& m) {
                     // The bounding box comes first, then the start point (50, 100) and the end
                     // point (100, 50). The sample at unit 75, 75 is about 35 from the centre,
                     // inside the radius of 50.
                     m.Record(47, {0, 0, 100, 100, 50, 100, 100, 50});
                 },
                 OnlyRedIn(BR)},
        KEmfCase{"UnknownRecordsAreSkipped",
                 [](CEmfMaker& m) {
                     // The rectangle after the unknown record shows that the reader used the
                     // record's size to find the next one.
                     m.Record(0x7777, {1, 2, 3}).Rect(50, 0, 100, 50);
                 },
                 OnlyRedIn(TR)}),
    [](const auto& test) { return std::string(test.param.name); });

using KWmfCase = SDrawCase<CWmfMaker>;
class WmfDrawing : public ::testing::TestWithParam<KWmfCase> {};

TEST_P(WmfDrawing, LandsWhereTheRecordsSay) {
    CWmfMaker maker;
    // Nothing is set up beforehand, unlike the EMF cases: each case calls Window first, which is
    // why its own first brush is in slot 2.
    GetParam().draw(maker);
    ExpectQuadrants(maker.Build(), GetParam().quadrants);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WmfDrawing,
    ::testing::Values(
        KWmfCase{"WindowTurnedUp",
                 [](CWmfMaker& m) { m.Window(0, 100, 100, -100).Brush(kRed).Select(2).Rect(0, 50, 50, 100); },
                 OnlyRedIn(TL)},
        KWmfCase{"WindowMirrored",
                 [](CWmfMaker& m) { m.Window(100, 0, -100, 100).Brush(kRed).Select(2).Rect(0, 0, 50, 50); },
                 OnlyRedIn(TR)},
        KWmfCase{"SlotsAreReusedAndSaveDcRestoresTheBrush",
                 [](CWmfMaker& m) {
                     // Red takes slot 2 and blue slot 3. Deleting slot 2 frees it, so green goes
                     // there and not into slot 4.
                     m.Window(0, 0, 100, 100).Brush(kRed).Brush(kBlue).Record(0x01F0, {2}).Brush(kGreen);
                     // The state is saved with green selected, then blue paints the right half.
                     // Restoring brings green back, and the next rectangle paints the left half
                     // with it.
                     m.Select(2).Record(0x001E, {}).Select(3).Rect(50, 0, 100, 100).Record(0x0127, {-1});
                     m.Rect(0, 0, 50, 100);
                 },
                 std::vector<COLORREF>{kGreen, kBlue, kGreen, kBlue}},
        KWmfCase{"StretchedBitmap",
                 [](CWmfMaker& m) {
                     m.Window(0, 0, 100, 100);
                     // The words are the copy operation 0x00CC0020 with its low word first, the
                     // colour usage, then source height, width, y and x, then the same four for
                     // the target. The bitmap follows as the record's tail.
                     m.Record(0x0F43, Dib2x2(24, {kRed, kGreen, kBlue, kWhite}),
                              {0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0});
                 },
                 std::vector<COLORREF>{kRed, kGreen, kBlue, kWhite}},
        KWmfCase{"UnknownRecordsAreSkipped",
                 [](CWmfMaker& m) {
                     m.Window(0, 0, 100, 100).Record(0x0999, {7, 7}).Brush(kRed).Select(2).Rect(0, 50, 50, 100);
                 },
                 OnlyRedIn(BL)}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WmfFill, PolyFillModeDecidesTheMiddleOfNestedSquares) {
    for (const int mode : {1, 2}) {
        CWmfMaker maker;
        // Fill mode 1 is alternate and mode 2 is winding.
        maker.Window(0, 0, 100, 100).Brush(kRed).Select(2).Record(0x0106, {mode});
        // The list gives two polygons, four points in each, then the points. Both squares run in
        // the same direction, so the middle has a winding number of 2 and is filled in winding
        // mode, while alternate mode sees two crossings, an even number, and leaves a hole.
        maker.Record(0x0538, {2, 4, 4, 0, 0, 100, 0, 100, 100, 0, 100, 25, 25, 75, 25, 75, 75, 25, 75});
        const CPicture picture = Decode(maker.Build());
        // Pixel 36 is unit 50, inside both squares. Pixel 6 in the next check is about unit 8,
        // between the outer and inner edges, and is filled in either mode.
        EXPECT_EQ(At(picture, 36, 36), mode == 2 ? kRed : kWhite) << "fill mode " << mode;
        EXPECT_EQ(At(picture, 6, 36), kRed) << "fill mode " << mode;
    }
}

// The plain colours met along the middle row of a box with a 2-pixel black border filled by a
// brush; the box's edges fall on whole pixels, and blended edge pixels are passed over.
struct SBrushCase {
    const char* name;
    std::function<void(CWmfMaker&)> brush;
    std::set<COLORREF> colours;
};

void PrintTo(const SBrushCase& c, std::ostream* os) { *os << c.name; }

class WmfBrush : public ::testing::TestWithParam<SBrushCase> {};

TEST_P(WmfBrush, FillsAsItsStyleSays) {
    CWmfMaker maker;
    // The pen takes slot 2, so the brush made by the case must be the only object it creates: the
    // test then selects slot 3. A width of 3 units comes to about 2 pixels.
    maker.Window(0, 0, 100, 100).Pen(0, kBlack, 3).Select(2);
    GetParam().brush(maker);
    // Units 25 and 75 fall on pixels 18 and 54 exactly, which keeps the box's edges sharp.
    maker.Select(3).Rect(25, 25, 75, 75);
    const CPicture picture = Decode(maker.Build());
    std::set<COLORREF> colours;
    // The scan starts in the white outside the box, crosses the left border near pixel 18 and ends
    // inside the fill, short of the right border.
    for (long x = 8; x <= 40; ++x) {
        const COLORREF c = At(picture, x, 36);
        if (c == kWhite || c == kBlack || c == kRed || c == kBlue) colours.insert(c);
    }
    EXPECT_EQ(colours, GetParam().colours);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, WmfBrush,
    ::testing::Values(SBrushCase{"Solid", [](CWmfMaker& m) { m.Brush(kRed); }, {kWhite, kBlack, kRed}},
                      SBrushCase{"Null", [](CWmfMaker& m) { m.Brush(kRed, 1); }, {kWhite, kBlack}},
                      SBrushCase{"HatchedOverTransparent",
                                 [](CWmfMaker& m) { m.Record(0x0102, {1}).Brush(kRed, 2, 1); },
                                 {kWhite, kBlack, kRed}},
                      SBrushCase{"HatchedOverOpaqueBackground",
                                 [](CWmfMaker& m) {
                                     // Background mode 2 is opaque and the colour words 0 and 0xFF
                                     // make blue, so blue must show between the red lines. Hatch 1
                                     // is vertical, which makes sure that a scan along one row
                                     // crosses the lines.
                                     m.Record(0x0102, {2}).Record(0x0201, {0, 0xFF}).Brush(kRed, 2, 1);
                                 },
                                 {kWhite, kBlack, kBlue, kRed}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(EmfBitmap, StretchDiBitsReadsEveryDepthTheRightWayUp) {
    const std::vector<COLORREF> four{kRed, kGreen, kBlue, kWhite};
    // One bit can index only two colours, so that depth gets a diagonal pattern of its own, which
    // still differs if it is turned over.
    const std::vector<COLORREF> two{kRed, kBlue, kBlue, kRed};
    struct SCase {
        uint32_t bpp;
        bool topDown;
        std::vector<COLORREF> pixels;
    };
    for (const SCase& c : {SCase{1, false, two}, SCase{4, false, four}, SCase{8, false, four}, SCase{24, false, four},
                           SCase{32, false, four}, SCase{24, true, four}}) {
        const Data dib = Dib2x2(c.bpp, c.pixels, c.topDown);
        // Byte 32 is the low byte of the palette count, enough for at most four colours. At 8 bits
        // with four colours the pixels start at 40 + 16 = 56.
        const uint32_t header = 40 + (c.bpp <= 8 ? 4 * static_cast<uint32_t>(dib[32]) : 0);
        Data payload;
        // Bounds, target position, source position and source size: ten values, followed by eight
        // more in the next loop. With the 8 bytes of type and size they make 80, so the bitmap
        // starts at offset 80 of the record.
        for (int32_t value : {0, 0, 100, 100, 0, 0, 0, 0, 2, 2}) Put32(payload, static_cast<uint32_t>(value));
        for (uint32_t value :
             {80u, header, 80u + header, static_cast<uint32_t>(dib.size()) - header, 0u, 0x00CC0020u, 100u, 100u})
            Put32(payload, value);
        payload.insert(payload.end(), dib.begin(), dib.end());
        CEmfMaker maker;
        maker.Record(81, payload);
        EXPECT_EQ(Quadrants(Decode(maker.Build())), c.pixels) << c.bpp << " bits" << (c.topDown ? ", top-down" : "");
    }
}

// ---- text

struct STextCase {
    uint32_t align;
    bool inkAbove;  // of the reference point's row
    bool inkLeft;   // of its column
    bool inkRight;
};

void PrintTo(const STextCase& c, std::ostream* os) {
    *os << "align " << c.align << (c.inkAbove ? ", ink above" : "") << (c.inkLeft ? ", ink left" : "")
        << (c.inkRight ? ", ink right" : "");
}

class EmfText : public ::testing::TestWithParam<STextCase> {};

TEST_P(EmfText, IsPlacedByTheAlignment) {
    Data font;
    // The object index 1, then the start of the font description: a character height of 40 units,
    // a weight of 400 and zero for the other fields.
    for (int32_t value : {1, -40, 0, 0, 0, 400, 0, 0}) Put32(font, static_cast<uint32_t>(value));
    // Adds 64 zero bytes for the face name, which has room for 32 characters of 16 bits.
    font.resize(font.size() + 64);
    Data text;
    // After the bounds, mode and scales come the reference point (50, 50), one character and the
    // string's offset. The 17 values take 68 bytes and the record's type and size 8, so the string
    // starts at 76.
    for (int32_t value : {0, 0, 100, 100, 1, 0, 0, 50, 50, 1, 76, 0, 0, 0, 0, 0, 0})
        Put32(text, static_cast<uint32_t>(value));
    Put16(text, 'H');
    // Fills the single 16-bit character up to four bytes to keep the record aligned.
    Put16(text, 0);
    CEmfMaker maker;
    // Background mode 1 is transparent, so only the strokes of the letter can differ from white.
    maker.Record(82, font).Select(1).Record(18, {1}).Record(22, {static_cast<int32_t>(GetParam().align)});
    maker.Record(84, text);
    const CPicture picture = Decode(maker.Build());
    // The reference point (50, 50) falls on pixel (36, 36).
    int above = 0, below = 0, left = 0, right = 0;
    for (long y = 0; y < 72; ++y) {
        for (long x = 0; x < 72; ++x) {
            if (At(picture, x, y) == kWhite) continue;
            (y < 36 ? above : below)++;
            (x < 36 ? left : right)++;
        }
    }
    // A blank picture has no more ink above than below, which would satisfy a case expecting ink
    // below, so ink must be proved first.
    ASSERT_GT(above + below, 20) << "no text drawn";
    // Compares majorities, since a smoothed edge may spill over the reference row. The letter H
    // has no descender, so bottom and baseline alignment both put it above.
    EXPECT_EQ(above > below, GetParam().inkAbove);
    // Up to two stray pixels across the reference column are tolerated for smoothed edges.
    EXPECT_EQ(left > 2, GetParam().inkLeft);
    EXPECT_EQ(right > 2, GetParam().inkRight);
}

INSTANTIATE_TEST_SUITE_P(Alignments, EmfText,
                         ::testing::Values(STextCase{0, false, false, true},      // top, left
                                           STextCase{24 | 2, true, true, false},  // baseline, right
                                           STextCase{8 | 6, true, true, true}));  // bottom, centre

// ---- damaged and hostile files

TEST(MetafileDamage, EveryTruncationOfTheDrawingsIsHandled) {
    REQUIRE_TESTDATA();
    for (const char* file : {"valid/drawing.wmf", "valid/drawing.emf"}) {
        const Data data = ReadFile(TestPicture(file));
        // A missing file reads as empty, and the loop below would then pass without testing
        // anything.
        ASSERT_FALSE(data.empty());
        // Tries each length from one byte to one short of the whole file. A cut may still give a
        // picture, but then it must be valid; otherwise there must be an error message.
        for (size_t size = 1; size < data.size(); ++size) {
            CPicture picture;
            if (DecodePicture(picture, data.data(), size, FORMAT_WMF)) EXPECT_TRUE(picture.IsValid());
            else EXPECT_STRNE(picture.GetLastError(), "") << file << " cut at " << size;
        }
    }
}

TEST(MetafileDamage, GarbageRecordsAreSurvived) {
    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // Between 64 and 575 bytes, odd lengths included, so the end record that follows may also
        // be out of step.
        Data records(64 + random() % 512);
        for (uint8_t& byte : records) byte = static_cast<uint8_t>(random());
        // Small plausible record sizes now and then, so that the garbage is read as records.
        for (size_t at = 0; at + 4 < records.size(); at += 8 + random() % 24) records[at + 1] = records[at + 2] = 0;
        Data wmf = CWmfMaker().Build();
        // Goes in before the six bytes of the end record. The header was already written for an
        // empty file, so its stated size no longer matches the data.
        wmf.insert(wmf.end() - 6, records.begin(), records.end());
        Data emf = CEmfMaker().Build();
        // Likewise before the 20 bytes of the EMF end record, with the size and record count in
        // the header left as they were.
        emf.insert(emf.end() - 20, records.begin(), records.end());
        for (const Data* data : {&wmf, &emf}) {
            CPicture picture;
            if (DecodePicture(picture, data->data(), data->size())) EXPECT_TRUE(picture.IsValid());
            else EXPECT_STRNE(picture.GetLastError(), "");
        }
    }
}

struct SDamageCase {
    const char* name;
    std::function<Data()> make;
    // Otherwise a part of the expected message, so the rest of the wording may change freely.
    const char* error;  // nullptr: the file reads
};

void PrintTo(const SDamageCase& c, std::ostream* os) { *os << c.name; }

class MetafileDamageCase : public ::testing::TestWithParam<SDamageCase> {};

TEST_P(MetafileDamageCase, GivesAPictureOrAClearError) {
    const Data data = GetParam().make();
    CPicture picture;
    const bool ok = DecodePicture(picture, data.data(), data.size(), FORMAT_WMF);
    // These cases only demand that reading succeeds; what was drawn is not looked at.
    if (!GetParam().error) {
        EXPECT_TRUE(ok) << picture.GetLastError();
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(std::string(picture.GetLastError()).find(GetParam().error), std::string::npos) << picture.GetLastError();
}

INSTANTIATE_TEST_SUITE_P(Files, MetafileDamageCase,
                         ::testing::Values(SDamageCase{"PlainHeaderWithoutSize",
                                                       [] {
                                                           Data data = CWmfMaker().Build();
                                                           // Drops the 22-byte placeable header, the part that
                                                           // holds the box and the units per inch, and leaves a
                                                           // plain metafile that does not state its size.
                                                           return Data(data.begin() + 22, data.end());
                                                       },
                                                       "no picture size"},
                                           SDamageCase{"ZeroSizedRecord",
                                                       [] {
                                                           Data data = CWmfMaker().Rect(0, 0, 10, 10).Build();
                                                           // Bytes 40 to 43 are the size of the first record. A
                                                           // reader that trusted a size of zero would never
                                                           // move on, yet the file must still read.
                                                           std::fill(data.begin() + 40, data.begin() + 44, 0);
                                                           return data;
                                                       },
                                                       nullptr},
                                           SDamageCase{"RecordLongerThanTheFile",
                                                       [] {
                                                           Data data = CEmfMaker().RedFill().Rect(0, 0, 50, 50).Build();
                                                           // Changes the low byte of the first record's size
                                                           // from 24 to 240. Only 92 bytes follow the header,
                                                           // so the record claims to run past the end.
                                                           data[108 + 4] = 0xF0;
                                                           return data;
                                                       },
                                                       nullptr},
                                           SDamageCase{"ObjectIndicesOutOfRange",
                                                       [] {
                                                           // The table is built with 4 slots, so 5 and 70000
                                                           // lie outside it, 0x80001234 names no stock object
                                                           // and the delete uses -1. All must be ignored
                                                           // without giving up the file.
                                                           return CEmfMaker()
                                                               .Brush(70000, kRed)
                                                               .Brush(5, kRed)
                                                               .Select(5)
                                                               .Select(70000)
                                                               .Select(0x80001234)
                                                               .Record(40, {-1})
                                                               .Rect(0, 0, 50, 50)
                                                               .Build(4);
                                                       },
                                                       nullptr},
                                           SDamageCase{"HugeCountsInShortRecords",
                                                       [] {
                                                           // Each record claims far more points, polygons or
                                                           // characters than it holds. The count 0x40000000
                                                           // times four bytes is 2^32, which wraps to 0 in 32
                                                           // bits, so a check on the multiplied size could be
                                                           // fooled.
                                                           return CEmfMaker()
                                                               .Record(3, {0, 0, 0, 0, 0x7FFFFFFF, 1, 2})
                                                               .Record(8, {0, 0, 0, 0, 0x40000000, 0x40000000, 3})
                                                               .Record(84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 8, 0,
                                                                            0, 0, 0, 0, 8})
                                                               .Build();
                                                       },
                                                       nullptr},
                                           SDamageCase{"ExtremeCoordinatesAndTransforms",
                                                       [] {
                                                           // Scales near the largest float turn products into
                                                           // infinity, the all-zero matrix has no inverse, and
                                                           // an extent of 0x7FFFFFFF over 1 gives a huge scale.
                                                           // The width from -0x7FFFFFFF to 0x7FFFFFFF does not
                                                           // fit in 32 signed bits either.
                                                           return CEmfMaker()
                                                               .RedFill()
                                                               .Record(35,
                                                                       {FloatBits(3e38f), 0, 0, FloatBits(3e38f), 0, 0})
                                                               .Rect(-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF)
                                                               .Record(36, {0, 0, 0, 0, 0, 0, 4})
                                                               .Record(17, {8})
                                                               .Record(9, {1, 1})
                                                               .Record(11, {0x7FFFFFFF, 0x7FFFFFFF})
                                                               .Record(42, {-0x7FFFFFFF, 0, 0x7FFFFFFF, 1})
                                                               .Build();
                                                       },
                                                       nullptr},
                                           SDamageCase{"EmfHeaderLongerThanTheFile",
                                                       [] {
                                                           Data data = CEmfMaker().Build();
                                                           // Byte 5 is the second byte of the header's size:
                                                           // 108 becomes 0x106C, or 4204, in a file of 128
                                                           // bytes.
                                                           data[5] = 0x10;
                                                           return data;
                                                       },
                                                       "header is damaged"},
                                           SDamageCase{"EmfWithoutFrameOrBounds",
                                                       [] {
                                                           Data data = CEmfMaker().Build();
                                                           // Clears both the bounds and the frame, bytes 8 to
                                                           // 39, so that neither can supply a size.
                                                           std::fill(data.begin() + 8, data.begin() + 40, 0);
                                                           return data;
                                                       },
                                                       "no picture size"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MetafileDamage, EmptyAndForeignDataAreRefused) {
    CPicture picture;
    // No data at all has to be refused with a message, even when the caller names the format.
    EXPECT_FALSE(DecodePicture(picture, nullptr, 0, FORMAT_WMF));
    EXPECT_STRNE(picture.GetLastError(), "");
    const Data foreign(100, 0x55);
    // Naming the format sends the bytes to the metafile reader even though they carry neither kind
    // of header.
    EXPECT_FALSE(DecodePicture(picture, foreign.data(), foreign.size(), FORMAT_WMF));
    EXPECT_STRNE(picture.GetLastError(), "");
}

}  // namespace
