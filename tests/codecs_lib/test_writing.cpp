// Writing: each format keeps every depth it can hold, converts or refuses the rest, and honours
// the picture's encoder settings.
#include <cerrno>

#include "codec_test_support.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/picture_files.h"

namespace {

// Compression tag (259) of the first page of a TIFF file, read straight from the bytes.
uint16_t TiffCompression(const std::vector<uint8_t>& bytes) {
    // The first byte tells the byte order: 'I' for little-endian, otherwise big-endian. Reads go
    // through at(), so a truncated file throws and fails the test instead of reading past the end.
    const bool little = bytes.at(0) == 'I';
    auto read = [&](size_t at, int size) {
        uint32_t value = 0;
        // Byte i always gets weight 8 * i, so big-endian fields are read from their far end: a
        // two-byte field at 10 takes byte 11 first, then byte 10.
        for (int i = 0; i < size; ++i) value |= uint32_t{bytes.at(at + (little ? i : size - 1 - i))} << (8 * i);
        return value;
    };
    // The header holds the offset of the first directory at byte 4. The directory is a two-byte
    // count followed by entries of 12 bytes: tag, type, count and, at entry + 8, the value.
    const uint32_t directory = read(4, 4);
    const uint32_t entries = read(directory, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + i * 12;
        // A short sits in the first two bytes of the four-byte value field in either byte order.
        // Reading all four would shift it up by 16 bits in a big-endian file.
        if (read(entry, 2) == 259) return static_cast<uint16_t>(read(entry + 8, 2));
    }
    // No test expects 0, so a file without the tag fails the comparison.
    return 0;
}

struct SDepthCase {
    int format;
    uint32_t bpp;
    bool grey;
};

TEST(WritingFiles, LosslessFormatsKeepEveryDepthExactly) {
    const SDepthCase cases[] = {
        {FORMAT_PNG, 1, false},  {FORMAT_PNG, 4, false},  {FORMAT_PNG, 8, false}, {FORMAT_PNG, 8, true},
        {FORMAT_PNG, 1, true},   {FORMAT_PNG, 24, false}, {FORMAT_TIF, 1, false}, {FORMAT_TIF, 1, true},
        {FORMAT_TIF, 4, false},  {FORMAT_TIF, 4, true},   {FORMAT_TIF, 8, false}, {FORMAT_TIF, 8, true},
        {FORMAT_TIF, 24, false}, {FORMAT_GIF, 1, false},  {FORMAT_GIF, 4, false}, {FORMAT_GIF, 8, false},
    };
    for (const SDepthCase& c : cases) {
        CPicture picture = MakePattern(37, 23, c.bpp, c.grey);
        // Only the palette pictures for PNG and GIF get a transparent index. The others carry -1,
        // so the check below also catches a reader that makes up transparency.
        picture.SetTransIndex(c.bpp == 24 || c.format == FORMAT_TIF ? -1 : 1);
        const CPicture back = RoundTrip(picture, c.format);
        const std::string what =
            "format " + std::to_string(c.format) + " bpp " + std::to_string(c.bpp) + (c.grey ? " grey" : "");
        // Grey of more than one bit reads back as 8-bit grey.
        EXPECT_EQ(back.GetBpp(), c.grey && c.bpp == 4 ? 8u : c.bpp) << what;
        // Colours are compared rather than indices, because 4-bit grey comes back with 8-bit
        // indices.
        EXPECT_TRUE(SameColours(picture, back)) << what;
        EXPECT_EQ(back.GetTransIndex(), picture.GetTransIndex()) << what;
    }
}

TEST(WritingFiles, PngAndTiffKeepAlpha) {
    // The alpha x * 13 + y is different at each pixel, since y stays below 13, and its maximum of
    // 18 * 13 + 10 = 244 fits a byte. Swapped rows, columns or a flipped plane therefore cannot
    // pass.
    for (int format : {FORMAT_PNG, FORMAT_TIF}) {
        for (uint32_t bpp : {8u, 24u}) {
            CPicture picture = MakePattern(19, 11, bpp);
            ASSERT_TRUE(picture.AlphaCreate());
            for (uint32_t y = 0; y < 11; ++y)
                for (uint32_t x = 0; x < 19; ++x) picture.AlphaSet(x, y, static_cast<uint8_t>(x * 13 + y));
            const CPicture back = RoundTrip(picture, format);
            EXPECT_TRUE(back.AlphaIsValid()) << format << " " << bpp;
            EXPECT_TRUE(SameColours(picture, back)) << format << " " << bpp;
        }
    }
}

TEST(WritingFiles, PngKeepsPaletteAlphaAndTransparentColour) {
    // Graded alphas, and two clear entries among opaque ones (not a single transparent index).
    for (bool graded : {true, false}) {
        CPicture palette = MakePattern(8, 8, 4);
        for (uint8_t i = 0; i < 16; ++i) {
            RGBQUAD entry = palette.GetPaletteColor(i);
            // The graded run gives alphas 0, 16, up to 240. The other clears entries 3 and 7,
            // which a single transparent index could not express, so both runs must come back as
            // palette alpha.
            entry.rgbReserved = graded ? static_cast<uint8_t>(i * 16) : i == 3 || i == 7 ? 0 : 255;
            palette.SetPaletteColor(i, entry);
        }
        palette.AlphaPaletteEnable(true);
        const CPicture back = RoundTrip(palette, FORMAT_PNG);
        EXPECT_TRUE(back.AlphaPaletteIsEnabled()) << graded;
        EXPECT_FALSE(back.IsTransparent()) << graded;
        for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(back.GetPaletteColor(i), palette.GetPaletteColor(i)) << int(i);
    }

    CPicture colour = MakePattern(8, 8, 24);
    // A 24-bit picture has no palette for the index to point into, so the key is the colour. Only
    // the key is checked here, not the pixels.
    colour.SetTransIndex(0);
    colour.SetTransColor(RGBQUAD{1, 2, 3, 0});
    const CPicture keyed = RoundTrip(colour, FORMAT_PNG);
    EXPECT_TRUE(keyed.IsTransparent());
    EXPECT_EQ(keyed.GetTransColor(), (RGBQUAD{1, 2, 3, 0}));
}

TEST(WritingFiles, ResolutionSurvivesJpegPngAndTiff) {
    // The two resolutions differ so that swapped axes show. PNG stores whole pixels per metre: 300
    // dpi becomes 11811, which is 299.9994 dpi on the way back, so the reader has to round instead
    // of truncating.
    for (int format : {FORMAT_JPG, FORMAT_PNG, FORMAT_TIF}) {
        CPicture picture = MakePattern(16, 16, 24);
        picture.SetXDPI(300);
        picture.SetYDPI(150);
        const CPicture back = RoundTrip(picture, format);
        EXPECT_EQ(back.GetXDPI(), 300) << format;
        EXPECT_EQ(back.GetYDPI(), 150) << format;
    }
}

TEST(WritingFiles, JpegHonoursQualityAndItsDefault) {
    CPicture picture = MakePattern(64, 48, 24);
    // The qualities rise from step to step, so each file must be larger than the one before;
    // starting at 0 lets the first one pass.
    size_t previous = 0;
    for (uint8_t quality : {uint8_t{20}, uint8_t{50}, uint8_t{75}, uint8_t{95}}) {
        picture.SetJpegQuality(quality);
        std::vector<uint8_t> bytes;
        const CPicture back = RoundTrip(picture, FORMAT_JPG, &bytes);
        // JPEG files hold quantisation tables and no quality number, so the value read back is an
        // estimate and gets a tolerance of 2.
        EXPECT_NEAR(back.GetJpegQuality(), quality, 2);
        EXPECT_GT(bytes.size(), previous) << int(quality);
        previous = bytes.size();
        EXPECT_LT(MeanDifference(picture, back), quality >= 50 ? 3.0 : 6.0) << int(quality);
    }
    std::vector<uint8_t> unset, seventyFive;
    // Quality 0 stands for "not set" and must give the same bytes as 75, not merely a similar
    // picture.
    picture.SetJpegQuality(0);
    ASSERT_TRUE(EncodePicture(picture, unset, FORMAT_JPG));
    picture.SetJpegQuality(75);
    ASSERT_TRUE(EncodePicture(picture, seventyFive, FORMAT_JPG));
    EXPECT_EQ(unset, seventyFive);
}

TEST(WritingFiles, JpegWritesGreyAsGreyAndExpandsPalettes) {
    CPicture grey = MakePattern(32, 16, 8, true);
    const CPicture greyBack = RoundTrip(grey, FORMAT_JPG);
    EXPECT_EQ(greyBack.GetBpp(), 8u);
    EXPECT_LT(MeanDifference(grey, greyBack), 4.0);

    // Four bands of colours that share no grey level.
    CPicture palette = MakePattern(32, 16, 4);
    // Indices 1 to 4 fill bands 8 pixels wide. The band edges fall on the edges of JPEG's 8 x 8
    // luma blocks, which keeps ringing from sharp steps out of the measured difference.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x) palette.SetPixelIndex(x, y, static_cast<uint8_t>(x / 8 + 1));
    const CPicture colourBack = RoundTrip(palette, FORMAT_JPG);
    EXPECT_EQ(colourBack.GetBpp(), 24u);
    EXPECT_LT(MeanDifference(palette, colourBack), 6.0);
}

// A colour picture gets a palette made for it: a smooth photo-like gradient stays close (a fixed
// palette of 125 colours is about 14 levels off), a picture of few colours keeps them exactly, and
// dithering is the picture's choice.
TEST(WritingFiles, GifReducesColourPicturesOntoAPaletteOfTheirOwn) {
    // Narrows to a byte without loss, because each ramp is scaled to end at 255: x at 159, y at
    // 119 and x + y at 278.
    const auto level = [](uint32_t value) { return static_cast<uint8_t>(value); };
    CPicture gradient(160, 120, 24);
    for (uint32_t y = 0; y < 120; ++y)
        for (uint32_t x = 0; x < 160; ++x)
            gradient.SetPixelColor(x, y, RGB(level(x * 255 / 159), level(y * 255 / 119), level((x + y) * 255 / 278)));
    const CPicture nearest = RoundTrip(gradient, FORMAT_GIF);
    EXPECT_EQ(nearest.GetBpp(), 8u);
    EXPECT_LT(MeanDifference(gradient, nearest), 5.0);
    EXPECT_EQ(gradient.GetBpp(), 24u);  // the caller's picture is untouched

    // The first save ran with the setting untouched, so the last check of this pair needs
    // dithering to be off by default. Dithering spreads the error over neighbouring pixels, hence
    // the looser limit of 8 per pixel.
    gradient.SetDitherOnSave(true);
    const CPicture dithered = RoundTrip(gradient, FORMAT_GIF);
    EXPECT_LT(MeanDifference(gradient, dithered), 8.0);
    EXPECT_GT(MeanDifference(nearest, dithered), 0.0);

    // Blocks of 10 x 10 pixels give four reds (1, 62, 123, 184) times three greens (3, 86, 169).
    // These 12 colours fit any GIF palette, so the difference must be exactly zero.
    CPicture fewColours(40, 30, 24);
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            fewColours.SetPixelColor(x, y, RGB(level(x / 10 * 61 + 1), level(y / 10 * 83 + 3), 7));
    EXPECT_EQ(MeanDifference(fewColours, RoundTrip(fewColours, FORMAT_GIF)), 0.0);
}

TEST(WritingFiles, TiffHonoursTheCompressionOption) {
    // Each row pairs the option asked for with the compression tag expected in the file. Option 0
    // leaves the choice to the codec: Group 4 for 1 bit, LZW for 24. An option that does not suit
    // the depth falls back to LZW, as 4 and 7 do at 8 bits. Only 24 bits with option 7 is lossy,
    // so only that row is not exact.
    const struct {
        uint32_t bpp;
        uint32_t option;
        uint16_t written;
        bool exact;
    } cases[] = {
        {1, 0, 4, true}, {24, 0, 5, true},         {1, 1, 1, true},         {24, 1, 1, true}, {1, 2, 2, true},
        {1, 4, 4, true}, {8, 4, 5, true},          {24, 5, 5, true},        {8, 5, 5, true},  {24, 7, 7, false},
        {8, 7, 5, true}, {24, 32773, 32773, true}, {4, 32773, 32773, true},
    };
    for (const auto& c : cases) {
        CPicture picture = MakePattern(45, 33, c.bpp, c.bpp == 1);
        picture.SetCodecOption(c.option);
        std::vector<uint8_t> bytes;
        const CPicture back = RoundTrip(picture, FORMAT_TIF, &bytes);
        EXPECT_EQ(TiffCompression(bytes), c.written) << c.bpp << " bits, option " << c.option;
        if (c.exact) EXPECT_TRUE(SameColours(picture, back)) << c.bpp << " bits, option " << c.option;
        else EXPECT_LT(MeanDifference(picture, back), 4.0) << c.bpp << " bits, option " << c.option;
    }
}

TEST(WritingFiles, TiffWritesEveryCompressionItNames) {
    // Walks the codec's own list, so an added compression is tested without a change here. Those
    // marked bilevelOnly get a 1-bit picture; with 24 bits the codec could write another
    // compression and the tags would differ.
    for (const SCompression& compression : TiffCodec().Compressions()) {
        CPicture picture = MakePattern(45, 33, compression.bilevelOnly ? 1 : 24, compression.bilevelOnly);
        picture.SetCodecOption(compression.code);
        std::vector<uint8_t> bytes;
        RoundTrip(picture, FORMAT_TIF, &bytes);
        EXPECT_EQ(TiffCompression(bytes), compression.code) << compression.name;
    }
}

TEST(WritingFiles, BilevelGroup4PictureReadsBackIdentical) {
    REQUIRE_TESTDATA();
    CPicture fax = LoadValid("hopper_g4.tif");
    ASSERT_EQ(fax.GetBpp(), 1u);
    // Asks for Group 4 outright, so the result does not hang on what option 0 would choose.
    fax.SetCodecOption(4);
    std::vector<uint8_t> bytes;
    const CPicture back = RoundTrip(fax, FORMAT_TIF, &bytes);
    EXPECT_EQ(TiffCompression(bytes), 4);
    EXPECT_EQ(back.GetBpp(), 1u);
    EXPECT_TRUE(SameColours(fax, back));
}

// A file that takes only so many bytes, like a full disk. A buffered one takes every write and
// fails at the next move, where a stream has to put its buffer on the disk.
class CShortFile final : public CKitFile {
public:
    // The room is a limit on the position in the file, not on the total written: going back to
    // patch an earlier field still works in an unbuffered file.
    explicit CShortFile(size_t room, bool buffered = false) : m_room(room), m_buffered(buffered) {}
    size_t Read(void* buffer, size_t size) override { return m_file.Read(buffer, size); }
    size_t Write(const void* buffer, size_t size) override {
        // Bytes that still fit from the current position: with room for 100 and the position at
        // 90, a write of 30 takes 10. The comparison comes first because the unsigned subtraction
        // would wrap to a huge number beyond the limit.
        const size_t taken =
            std::min(size, m_room > static_cast<size_t>(Tell()) ? m_room - static_cast<size_t>(Tell()) : 0);
        if (taken == size) return m_file.Write(buffer, size);
        m_full = true;
        errno = ENOSPC;
        // Buffered, the call claims success and stores nothing, so the caller learns of the loss
        // only from Seek. Unbuffered, the part that fits is stored and the short count tells the
        // caller.
        return m_buffered ? size : m_file.Write(buffer, taken);
    }
    bool Seek(int64_t offset, int origin) override {
        // m_full is never cleared, so after one lost write each later move fails too. errno is set
        // again because other calls may have changed it since.
        if (m_buffered && m_full) {
            errno = ENOSPC;
            return false;
        }
        return m_file.Seek(offset, origin);
    }
    int64_t Tell() const override { return m_file.Tell(); }
    int64_t Size() const override { return m_file.Size(); }

private:
    CMemoryFile m_file;
    size_t m_room;
    bool m_buffered;
    bool m_full = false;
};

TEST(WritingFiles, AFailingWriteIsReportedNotSwallowed) {
    for (int format : {FORMAT_JPG, FORMAT_PNG, FORMAT_TIF, FORMAT_GIF}) {
        CPicture picture = MakePattern(300, 200, 24);
        // Option 1 keeps the TIFF uncompressed, about 180000 bytes of pixels against room for 100.
        // The failed save must leave a message and a picture that is still usable.
        picture.SetCodecOption(1);
        CShortFile file(100);
        EXPECT_FALSE(EncodePicture(picture, file, format)) << format;
        EXPECT_STRNE(picture.GetLastError(), "") << format;
        EXPECT_TRUE(picture.IsValid());
    }
}

TEST(WritingFiles, AFullDiskUnderTiffIsCalledAFullDisk) {
    // Uncompressed or LZW; the disk fills at the very start, among the strips or at the directory
    // written last, seen at a write or at the move after it.
    for (uint32_t compression : {1u, 5u}) {
        CPicture picture = MakePattern(300, 200, 24);
        picture.SetCodecOption(compression);
        // A first save to memory gives the full size, from which the rooms are worked out. With
        // whole.size() - 1 a single byte is missing.
        std::vector<uint8_t> whole;
        ASSERT_TRUE(EncodePicture(picture, whole, FORMAT_TIF));
        for (bool buffered : {false, true})
            for (size_t room : {size_t{0}, size_t{100}, whole.size() / 2, whole.size() - 1}) {
                CShortFile file(room, buffered);
                EXPECT_FALSE(EncodePicture(picture, file, FORMAT_TIF));
                // The text in brackets is the system's message for ENOSPC, so errno has to survive
                // from the failing call until the message is built. Both ways of failing must give
                // the same text.
                EXPECT_STREQ(picture.GetLastError(),
                             "Cannot write the TIFF file: the data could not be written (No space left on device)")
                    << "compression " << compression << (buffered ? ", buffered, " : ", ") << room << " of "
                    << whole.size() << " bytes";
            }
    }
}

}  // namespace
