// Reading the public test pictures: every valid kind loads, lossless copies agree, frames and
// orientation come out right, damaged files are refused cleanly.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <zlib.h>

#include "codec_test_support.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/picture_files.h"
#include "support/embedding_bitmap.h"
#include "support/gif_bomb.h"

namespace {

// The shape expected after decoding, which need not be the depth stored in the file:
// hopper_gray_4bpp.tif and 16bit.cropped.tif both come in at 8 bits. The frames are those of the
// whole file, while the size is that of the frame loaded by default.
struct SValidFile {
    const char* name;
    int format;
    uint32_t width, height, bpp;
    long frames;
};

TEST(ReadingFiles, EveryValidKindLoadsWithItsShape) {
    REQUIRE_TESTDATA();
    const SValidFile files[] = {
        {"hopper.jpg", FORMAT_JPG, 128, 128, 24, 1},
        {"hopper_gray.jpg", FORMAT_JPG, 128, 128, 8, 1},
        {"flower.jpg", FORMAT_JPG, 480, 360, 24, 1},
        {"flower2.jpg", FORMAT_JPG, 300, 225, 24, 1},
        {"hopper.png", FORMAT_PNG, 128, 128, 24, 1},
        {"hopper.gif", FORMAT_GIF, 128, 128, 8, 1},
        {"chi.gif", FORMAT_GIF, 320, 240, 8, 31},
        {"different_transparency.gif", FORMAT_GIF, 100, 100, 8, 2},
        {"dispose_bgnd.gif", FORMAT_GIF, 100, 100, 1, 5},
        {"dispose_none.gif", FORMAT_GIF, 100, 100, 1, 5},
        {"dispose_prev.gif", FORMAT_GIF, 100, 100, 1, 5},
        {"iss634.gif", FORMAT_GIF, 245, 245, 8, 42},
        {"test.colors.gif", FORMAT_GIF, 807, 606, 4, 1},
        {"transparent.gif", FORMAT_GIF, 200, 150, 8, 1},
        {"hopper.tif", FORMAT_TIF, 128, 128, 24, 1},
        {"hopper_lzw.tif", FORMAT_TIF, 128, 128, 24, 1},
        {"hopper_jpg.tif", FORMAT_TIF, 128, 128, 24, 1},
        {"hopper_g4.tif", FORMAT_TIF, 128, 128, 1, 1},
        {"hopper_gray_4bpp.tif", FORMAT_TIF, 128, 128, 8, 1},
        {"16bit.cropped.tif", FORMAT_TIF, 64, 64, 8, 1},
        {"copyleft.tiff", FORMAT_TIF, 220, 220, 24, 1},
        {"multipage.tiff", FORMAT_TIF, 10, 10, 1, 3},
        {"multipage-mmap.tiff", FORMAT_TIF, 10, 10, 8, 3},
        {"g4-multi.tiff", FORMAT_TIF, 3307, 4677, 1, 3},
        {"tiff_adobe_deflate.tif", FORMAT_TIF, 278, 374, 24, 1},
        {"tiff_strip_cmyk_jpeg.tif", FORMAT_TIF, 100, 100, 24, 1},
        {"tiff_strip_planar_lzw.tiff", FORMAT_TIF, 278, 374, 24, 1},
        {"tiff_strip_raw.tif", FORMAT_TIF, 278, 374, 24, 1},
        {"tiff_strip_ycbcr_jpeg_2x2_sampling.tif", FORMAT_TIF, 480, 360, 24, 1},
        {"tiff_tiled_raw.tif", FORMAT_TIF, 278, 374, 24, 1},
    };
    for (const SValidFile& file : files) {
        // No hint: the content decides the format.
        const CPicture picture = LoadValid(file.name);
        ASSERT_TRUE(picture.IsValid()) << file.name << ": " << picture.GetLastError();
        EXPECT_EQ(picture.GetType(), file.format) << file.name;
        EXPECT_EQ(picture.GetWidth(), file.width) << file.name;
        EXPECT_EQ(picture.GetHeight(), file.height) << file.name;
        EXPECT_EQ(picture.GetBpp(), file.bpp) << file.name;
        EXPECT_EQ(picture.GetNumFrames(), file.frames) << file.name;
    }
}

TEST(ReadingFiles, LosslessCopiesDecodeToTheSamePixels) {
    REQUIRE_TESTDATA();
    const CPicture hopper = LoadValid("hopper.png");
    ASSERT_TRUE(hopper.IsValid());
    for (const char* name : {"hopper.tif", "hopper_lzw.tif", "hopper.bmp"})
        EXPECT_TRUE(SameColours(hopper, LoadValid(name))) << name;
    const CPicture strips = LoadValid("tiff_strip_raw.tif");
    for (const char* name : {"tiff_tiled_raw.tif", "tiff_strip_planar_lzw.tiff", "tiff_adobe_deflate.tif"})
        EXPECT_TRUE(SameColours(strips, LoadValid(name))) << name;
}

// The limits are mean differences, so single pixels may be further off. The grey copies are
// compared with a grey version made here from the colour original, and get a wider limit because
// the files may have been reduced to grey, or to fewer levels, in another way.
TEST(ReadingFiles, LossyAndReducedCopiesStayCloseToTheOriginal) {
    REQUIRE_TESTDATA();
    const CPicture hopper = LoadValid("hopper.png");
    // A swapped channel or a flipped picture would be far off.
    for (const char* name : {"hopper.jpg", "hopper_jpg.tif", "hopper.gif"})
        EXPECT_LT(MeanDifference(hopper, LoadValid(name)), 6.0) << name;
    CPicture grey = hopper;
    ASSERT_TRUE(grey.GrayScale());
    for (const char* name : {"hopper_gray.jpg", "hopper_gray_4bpp.tif"})
        EXPECT_LT(MeanDifference(grey, LoadValid(name)), 10.0) << name;
}

std::string Describe(const SPictureFacts& f) {
    return std::to_string(f.format) + " " + std::to_string(f.width) + "x" + std::to_string(f.height) + " " +
           std::to_string(f.bpp) + " bits " + std::to_string(f.frames) + " frames " + std::to_string(f.xdpi) + "x" +
           std::to_string(f.ydpi) + " dpi trans " + std::to_string(f.transIndex) + (f.alpha ? " alpha" : "") +
           " profile '" + f.profile + "'" + (f.exif ? " EXIF" : "") + (f.xmp ? " XMP" : "");
}

// A file's facts agree with its decoding: the same facts, or the same refusal. Header facts may
// describe a file whose damage lies in its pixels, which only decoding finds.
::testing::AssertionResult FactsMatchTheDecode(CKitFile& file) {
    // Both calls work on the same file object with no seek between them, so decoding has to cope
    // with wherever the facts reader left the position.
    SPictureFacts facts;
    std::string error;
    const bool read = ReadPictureFacts(file, FORMAT_UNKNOWN, facts, error);
    CPicture picture;
    if (!DecodePicture(picture, file, FORMAT_UNKNOWN)) {
        // If decoding fails, facts that were refused must carry the very same error text. Facts
        // that were read still pass, with a note, since the damage may lie in the pixels. If
        // decoding succeeds, refused facts are a failure and the two sets of facts must be equal.
        if (!read && error == picture.GetLastError()) return ::testing::AssertionSuccess();
        if (read) return ::testing::AssertionSuccess() << "damaged pixels: " << picture.GetLastError();
        return ::testing::AssertionFailure() << "facts: " << error << ", decoding: " << picture.GetLastError();
    }
    if (!read) return ::testing::AssertionFailure() << error;
    if (facts == FactsOf(picture)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Describe(facts) << ", decoded " << Describe(FactsOf(picture));
}

TEST(ReadingFiles, HeaderFactsAgreeWithTheDecodedPicture) {
    REQUIRE_TESTDATA();
    for (const char* folder : {"valid", "bad"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(TestPicture(folder))) {
            // Folders turn up in the recursive walk too and cannot be opened as pictures.
            if (!entry.is_regular_file()) continue;
            CDiskFile file;
            ASSERT_TRUE(file.Open(entry.path().string(), "rb"));
            EXPECT_TRUE(FactsMatchTheDecode(file)) << entry.path();
        }
    // Resolution in dots per centimetre, grey, and every turn of the EXIF orientation.
    for (uint32_t bpp : {8u, 24u}) {
        // Width and height differ, and so do the two resolutions, so a reader that forgets to swap
        // either pair for orientations 5 to 8 gives facts that do not match the decoded picture.
        CPicture picture = MakePattern(40, 24, bpp, bpp == 8);
        picture.SetXDPI(300);
        picture.SetYDPI(150);
        std::vector<uint8_t> jpeg;
        ASSERT_TRUE(EncodePicture(picture, jpeg, FORMAT_JPG));
        for (uint8_t orientation = 1; orientation <= 8; ++orientation) {
            // An APP1 segment. Its length of 34 counts the two length bytes, 6 for "Exif" with two
            // zeros, 8 for the little-endian TIFF header, 2 for the entry count, 12 for the single
            // entry (tag 0x0112, type 3, count 1) and 4 for the zero that ends the directory list.
            // The two marker bytes are not counted.
            const uint8_t exif[] = {0xFF, 0xE1, 0, 34, 'E',         'x', 'i', 'f', 0,    0,    'I', 'I',
                                    42,   0,    8, 0,  0,           0,   1,   0,   0x12, 0x01, 3,   0,
                                    1,    0,    0, 0,  orientation, 0,   0,   0,   0,    0,    0,   0};
            // The first two bytes are the JPEG start marker, which must stay in front; the EXIF
            // segment goes right behind it, before everything the encoder wrote.
            std::vector<uint8_t> tagged(jpeg.begin(), jpeg.begin() + 2);
            tagged.insert(tagged.end(), std::begin(exif), std::end(exif));
            tagged.insert(tagged.end(), jpeg.begin() + 2, jpeg.end());
            CMemoryFile file(std::move(tagged));
            EXPECT_TRUE(FactsMatchTheDecode(file)) << bpp << " bits, orientation " << int(orientation);
        }
    }
}

TEST(ReadingFiles, HeaderFactsRefuseWhatTheDecodeRefuses) {
    const std::vector<std::vector<uint8_t>> files = {
        {},                                 // empty
        {1, 2, 3, 4, 5, 6, 7, 8},           // no format
        {0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 0},  // a JPEG that ends in its first marker
    };
    for (const std::vector<uint8_t>& bytes : files) {
        CMemoryFile file(bytes);
        SPictureFacts facts;
        std::string error;
        EXPECT_FALSE(ReadPictureFacts(file, FORMAT_UNKNOWN, facts, error)) << bytes.size();
        CPicture picture;
        EXPECT_FALSE(DecodePicture(picture, file, FORMAT_UNKNOWN));
        // Refusing is not enough: the caller must get the same text from both ways of reading.
        EXPECT_EQ(error, picture.GetLastError());
    }
}

// The picture is taken by value, so encoding works on a copy and callers can pass a const picture.
// A failure is noted with EXPECT because the ASSERT macros cannot be used in a function that
// returns a value; the bytes are returned either way.
std::vector<uint8_t> Encoded(CPicture picture, int format) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodePicture(picture, bytes, format)) << picture.GetLastError();
    return bytes;
}

// An icon file of one image that is a whole PNG file.
std::vector<uint8_t> IconHoldingPng(const std::vector<uint8_t>& png) {
    // The 6-byte icon header (reserved, type 1, one image), then the start of the 16-byte
    // directory entry: 37 x 13, no colour count, one plane, 32 bits. The size must match the PNG
    // passed in.
    std::vector<uint8_t> icon = {0, 0, 1, 0, 1, 0, 37, 13, 0, 0, 1, 0, 32, 0};
    // The two little-endian fields that complete the entry: the size of the PNG and its offset.
    // The offset is 22 because the header takes 6 bytes and the single entry 16, so the PNG
    // follows directly.
    for (uint32_t value : {static_cast<uint32_t>(png.size()), 22u})
        for (int shift = 0; shift < 32; shift += 8) icon.push_back(static_cast<uint8_t>(value >> shift));
    icon.insert(icon.end(), png.begin(), png.end());
    return icon;
}

// Kinds of file the test pictures lack, whether their headers tell their facts or only decoding does.
TEST(ReadingFiles, HeaderFactsAgreeForMadeFiles) {
    // The odd size is repeated in the headers that EmbeddingBitmap and IconHoldingPng write around
    // the encoded photo, so a change here has to be made there too.
    CPicture photo = MakePattern(37, 13, 24);
    photo.SetXDPI(200);
    photo.SetYDPI(100);
    // Copied after the resolution is set, so the files with alpha start from the same resolution
    // as the others.
    CPicture withAlpha = photo;
    ASSERT_TRUE(withAlpha.AlphaCreate());
    withAlpha.AlphaSet(3, 4, 0);
    const std::vector<uint8_t> png = Encoded(photo, FORMAT_PNG);
    const std::vector<uint8_t> garbage(200, 0x5A);
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"BMP holding a JPEG", EmbeddingBitmap(4, Encoded(photo, FORMAT_JPG), 37, 13)},
        {"BMP holding a PNG", EmbeddingBitmap(5, png, 37, 13)},
        {"BMP holding damaged PNG data", EmbeddingBitmap(5, garbage, 37, 13)},
        {"BMP with alpha", Encoded(withAlpha, FORMAT_BMP)},
        {"TGA with alpha", Encoded(withAlpha, FORMAT_TGA)},
        {"PCX with a resolution", Encoded(photo, FORMAT_PCX)},
        {"WBMP", Encoded(photo, FORMAT_WBMP)},
        {"ICO holding a PNG", IconHoldingPng(png)},
        {"ICO holding damaged PNG data", IconHoldingPng({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3})},
        {"GIF of one-pixel frames on a large screen", GifBomb(4000, 3000, 24)},
    };
    for (const auto& c : cases) {
        CMemoryFile file(c.file);
        EXPECT_TRUE(FactsMatchTheDecode(file)) << c.name;
    }
}

// ---- PNG chunks around the pixels

std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data) {
    // Builds a chunk as PNG lays it out: big-endian data length, four type letters, the data, then
    // a big-endian CRC. The length covers the data alone, so an empty IEND has length 0 and takes
    // 12 bytes.
    std::vector<uint8_t> chunk;
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(data.size() >> shift));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, hence the skip of 4 bytes. It must
    // be computed before its own bytes are appended.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<uint8_t>(crc >> shift));
    return chunk;
}

// The position of a PNG's first chunk of a type.
size_t PngChunkAt(const std::vector<uint8_t>& png, const char* type) {
    // The walk starts behind the 8-byte signature and steps by 12 plus the data length, for the
    // length, type and CRC fields. An IHDR at 8 with 13 bytes of data thus leads to 33. If the
    // type is not found, the result is no usable chunk position, so callers ask for IDAT or IEND,
    // which every complete PNG has.
    size_t at = 8;
    while (at + 8 <= png.size() && std::memcmp(&png[at + 4], type, 4) != 0)
        at += 12 + (size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3]);
    return at;
}

std::vector<uint8_t> WithChunksBefore(std::vector<uint8_t> png, const char* type,
                                      const std::vector<std::vector<uint8_t>>& chunks) {
    size_t at = PngChunkAt(png, type);
    for (const std::vector<uint8_t>& chunk : chunks) {
        png.insert(png.begin() + static_cast<ptrdiff_t>(at), chunk.begin(), chunk.end());
        // Moving past each inserted chunk keeps the chunks in the order given; without this they
        // would end up reversed. The tests with two EXIF blocks depend on that order.
        at += chunk.size();
    }
    return png;
}

// The same one-entry TIFF block as in the JPEG tests, but without the "Exif" prefix, because a PNG
// eXIf chunk holds the TIFF data directly. It is 26 bytes long, so the whole chunk takes 38.
std::vector<uint8_t> ExifTurned(uint8_t orientation) {
    return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0, 0, 0, 0, 0};
}

// The layout behind the keyword depends on the chunk type. In tEXt the text follows at once. In
// iTXt four zeros come first: compression flag, compression method, empty language and empty
// translated keyword. In zTXt one method byte announces deflate data, yet the packet is added as
// plain text, so it cannot be inflated.
std::vector<uint8_t> XmpText(const char* type) {
    const std::string keyword("XML:com.adobe.xmp");
    std::vector<uint8_t> data(keyword.begin(), keyword.end() + 1);              // with its zero
    if (std::strcmp(type, "iTXt") == 0) data.insert(data.end(), {0, 0, 0, 0});  // uncompressed, no language
    if (std::strcmp(type, "zTXt") == 0) data.push_back(0);
    const std::string packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    data.insert(data.end(), packet.begin(), packet.end());
    return data;
}

TEST(ReadingFiles, PngHeaderFactsAgreeForEveryLayout) {
    struct SLayout {
        const char* name;
        CPicture picture;
    };
    std::vector<SLayout> layouts;
    // A width of 21 does not fill whole bytes at 1 or 4 bits, so these rows also carry padding: 21
    // pixels of 1 bit take 3 bytes.
    for (uint32_t bpp : {1u, 4u, 8u}) {
        CPicture palette = MakePattern(21, 13, bpp);
        palette.SetTransIndex(1);
        layouts.push_back({"palette with a clear entry", palette});
    }
    CPicture translucent = MakePattern(21, 13, 8);
    // The first four palette entries get the alpha values 0, 60, 120 and 180, from fully clear to
    // mostly opaque. They take effect through AlphaPaletteEnable below, as opposed to the single
    // clear entry of the layouts before.
    for (uint8_t i = 0; i < 4; ++i) {
        RGBQUAD entry = translucent.GetPaletteColor(i);
        entry.rgbReserved = static_cast<uint8_t>(60 * i);
        translucent.SetPaletteColor(i, entry);
    }
    translucent.AlphaPaletteEnable(true);
    layouts.push_back({"alpha palette", translucent});
    CPicture grey = MakePattern(21, 13, 8, true);
    grey.SetTransIndex(77);
    layouts.push_back({"grey with a transparent level", grey});
    CPicture keyed = MakePattern(21, 13, 24);
    keyed.SetTransIndex(0);
    keyed.SetTransColor(RGBQUAD{1, 2, 3, 0});
    keyed.SetXDPI(300);
    keyed.SetYDPI(150);
    layouts.push_back({"colour with a transparent colour and resolution", keyed});
    CPicture withAlpha = MakePattern(21, 13, 24);
    ASSERT_TRUE(withAlpha.AlphaCreate());
    layouts.push_back({"colour with alpha", withAlpha});

    for (SLayout& layout : layouts) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(EncodePicture(layout.picture, png, FORMAT_PNG)) << layout.name;
        CMemoryFile plain(png);
        EXPECT_TRUE(FactsMatchTheDecode(plain)) << layout.name;
        // Orientation 6 turns 21 x 13 into 13 x 21. The tag sits behind the image data, so a
        // reader that stops at the first IDAT would report the unturned size.
        CMemoryFile turned(WithChunksBefore(png, "IEND", {PngChunk("eXIf", ExifTurned(6))}));
        EXPECT_TRUE(FactsMatchTheDecode(turned)) << layout.name << ", turned by EXIF after the pixels";
    }
}

TEST(ReadingFiles, PngHeaderFactsTakeTheChunksAfterThePixelsAsDecodingDoes) {
    CPicture picture = MakePattern(20, 10, 24);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePicture(picture, png, FORMAT_PNG));
    std::vector<uint8_t> badCrc = PngChunk("eXIf", ExifTurned(6));
    // Flipping one bit of the last byte spoils just the CRC; length, type and data stay valid.
    badCrc.back() ^= 1;
    std::vector<uint8_t> cut = WithChunksBefore(png, "IEND", {PngChunk("eXIf", ExifTurned(6))});
    // The file ends with the 38-byte eXIf chunk and the 12-byte IEND. Taking off 20 bytes removes
    // IEND, the CRC of the eXIf chunk and the last 4 bytes of its data, so the chunk promises more
    // than the file holds.
    cut.resize(cut.size() - 20);
    // The table does not say what each file should give; it only demands that reading the facts
    // and decoding agree. Where two EXIF blocks compete, their orientations differ in whether they
    // swap the sides of the 20 x 10 picture, so the size tells which one was taken.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"XMP in iTXt", WithChunksBefore(png, "IEND", {PngChunk("iTXt", XmpText("iTXt"))})},
        {"XMP in tEXt", WithChunksBefore(png, "IEND", {PngChunk("tEXt", XmpText("tEXt"))})},
        {"XMP compressed", WithChunksBefore(png, "IEND", {PngChunk("zTXt", XmpText("zTXt"))})},
        {"EXIF with a bad CRC", WithChunksBefore(png, "IEND", {badCrc})},
        {"a second EXIF block",
         WithChunksBefore(png, "IEND", {PngChunk("eXIf", ExifTurned(1)), PngChunk("eXIf", ExifTurned(6))})},
        {"EXIF before the pixels, another after",
         WithChunksBefore(WithChunksBefore(png, "IDAT", {PngChunk("eXIf", ExifTurned(1))}), "IEND",
                          {PngChunk("eXIf", ExifTurned(8))})},
        {"EXIF after an unknown critical chunk",
         WithChunksBefore(png, "IEND", {PngChunk("QUUX", {1, 2}), PngChunk("eXIf", ExifTurned(6))})},
        {"EXIF after an unknown ancillary chunk",
         WithChunksBefore(png, "IEND", {PngChunk("quUx", {1, 2}), PngChunk("eXIf", ExifTurned(6))})},
        {"EXIF after the end",
         [&] {
             // Appended to the very end of the file, behind IEND, and not inserted with
             // WithChunksBefore as in the other cases.
             std::vector<uint8_t> file = png;
             const std::vector<uint8_t> exif = PngChunk("eXIf", ExifTurned(6));
             file.insert(file.end(), exif.begin(), exif.end());
             return file;
         }()},
        {"cut in EXIF after the pixels", cut},
        {"EXIF after a chunk larger than libpng takes",
         WithChunksBefore(png, "IEND",
                          {PngChunk("quUx", std::vector<uint8_t>(9'000'000)), PngChunk("eXIf", ExifTurned(6))})},
        {"XMP after more text chunks than libpng keeps",
         WithChunksBefore(png, "IEND",
                          [] {
                              // Each filler is a small valid text chunk with keyword "a" and text
                              // "b". The XMP comes last, so it is reached only after all the
                              // fillers have been counted.
                              std::vector<std::vector<uint8_t>> chunks(1000, PngChunk("tEXt", {'a', 0, 'b'}));
                              chunks.push_back(PngChunk("iTXt", XmpText("iTXt")));
                              return chunks;
                          }())},
    };
    for (const auto& c : cases) {
        CMemoryFile file(c.file);
        EXPECT_TRUE(FactsMatchTheDecode(file)) << c.name;
    }
}

// Image data that does not inflate shows the facts are read without it.
TEST(ReadingFiles, PngHeaderFactsNeverInflateThePixels) {
    CPicture picture = MakePattern(20, 10, 24);
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePicture(picture, png, FORMAT_PNG));
    const size_t idat = PngChunkAt(png, "IDAT");
    // The two low bytes of the chunk length are enough: ten rows of 60 bytes and a filter byte
    // each make 610 bytes before compression, far below 65536.
    const size_t length = size_t{png[idat + 2]} << 8 | png[idat + 3];
    std::vector<uint8_t> garbage(length, 0xA5);
    // Keeps the signature and all chunks before the pixels. The garbage IDAT made next has the old
    // length and a correct CRC, so the sole thing wrong with it is that it does not inflate.
    std::vector<uint8_t> broken(png.begin(), png.begin() + static_cast<ptrdiff_t>(idat));
    for (const std::vector<uint8_t>& chunk :
         {PngChunk("IDAT", garbage), PngChunk("eXIf", ExifTurned(6)), PngChunk("IEND", {})})
        broken.insert(broken.end(), chunk.begin(), chunk.end());
    CMemoryFile file(broken);
    CPicture decoded;
    // Confirms that the pixels really are unreadable; without this the header check below would
    // prove nothing.
    EXPECT_FALSE(DecodePicture(decoded, file, FORMAT_UNKNOWN));
    SPictureFacts facts;
    std::string error;
    // The codec is called directly here, after a decode has moved the position, so the file has to
    // be rewound first. Asking the codec itself shows that its answer is kRead, from the header
    // alone.
    ASSERT_TRUE(file.Seek(0, SEEK_SET));
    ASSERT_EQ(PngCodec().ReadHeaderFacts(file, facts, error), KHeaderFacts::kRead) << error;
    // The stored picture is 20 x 10; orientation 6 swaps the sides. This also shows that the EXIF
    // chunk behind the broken pixels was reached.
    EXPECT_EQ(facts.width, 10u);
    EXPECT_EQ(facts.height, 20u);
    EXPECT_TRUE(facts.exif);
}

TEST(ReadingFiles, JpegOrientationTagIsAppliedAtDecode) {
    REQUIRE_TESTDATA();
    const CPicture upright = LoadValid("hopper.jpg");
    const CPicture tagged = LoadValid("hopper_orientation_6.jpg");
    ASSERT_TRUE(tagged.IsValid()) << tagged.GetLastError();
    EXPECT_LT(MeanDifference(upright, tagged), 6.0);
    CPicture rotatedBack = tagged;
    ASSERT_TRUE(rotatedBack.RotateLeft());
    // Turning the picture back must move it far from the upright one. This proves that the
    // comparison above would notice a missing quarter turn.
    EXPECT_GT(MeanDifference(upright, rotatedBack), 20.0);
}

// Each EXIF orientation, written into a JPEG of four coloured quarters: which stored quarter
// ends up in each corner (top-left, top-right, bottom-left, bottom-right), and the size.
TEST(ReadingFiles, EveryJpegOrientationTurnsThePictureUpright) {
    // The names double as indexes into quarters, in the order top-left, top-right, bottom-left,
    // bottom-right.
    enum { TL, TR, BL, BR };
    // RGBQUAD lists blue first, so these are red, green, blue and white.
    const RGBQUAD quarters[] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
    CPicture stored(32, 16, 24);
    // Rows count from the bottom, so y below 8 is the lower half and picks index 2 or 3. Pixel
    // (20, 12) gives 0 + 1, the top-right green.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x) stored.SetPixelColor(x, y, quarters[(y < 8 ? 2 : 0) + (x < 16 ? 0 : 1)]);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodePicture(stored, jpeg, FORMAT_JPG));

    const struct {
        uint8_t orientation;
        int corners[4];
    } cases[] = {
        {1, {TL, TR, BL, BR}}, {2, {TR, TL, BR, BL}}, {3, {BR, BL, TR, TL}}, {4, {BL, BR, TL, TR}},
        {5, {TL, BL, TR, BR}}, {6, {BL, TL, BR, TR}}, {7, {BR, TR, BL, TL}}, {8, {TR, BR, TL, BL}},
    };
    for (const auto& c : cases) {
        // APP1 right after the start marker: "Exif", a little-endian TIFF header, one entry.
        const uint8_t exif[] = {0xFF, 0xE1, 0, 34,   'E',  'x', 'i', 'f', 0, 0, 'I', 'I',           42, 0, 8, 0, 0,
                                0,    1,    0, 0x12, 0x01, 3,   0,   1,   0, 0, 0,   c.orientation, 0,  0, 0, 0, 0,
                                0,    0};
        std::vector<uint8_t> tagged(jpeg.begin(), jpeg.begin() + 2);
        tagged.insert(tagged.end(), std::begin(exif), std::end(exif));
        tagged.insert(tagged.end(), jpeg.begin() + 2, jpeg.end());
        CPicture upright;
        ASSERT_TRUE(DecodePicture(upright, tagged.data(), tagged.size(), FORMAT_JPG)) << upright.GetLastError();
        // Orientations 5 to 8 include a quarter turn, so 32 x 16 comes out as 16 x 32; 1 to 4
        // merely mirror or turn by half and keep the size.
        const bool turned = c.orientation >= 5;
        ASSERT_EQ(upright.GetWidth(), turned ? 16u : 32u) << int(c.orientation);
        const long w = upright.GetWidth(), h = upright.GetHeight();
        // The middle of each quarter, well away from the edges where JPEG blurs the colours. The
        // top corners use three quarters of the height because y grows upwards. For orientation 6
        // the top-left centre is (4, 24) and must show the stored bottom-left, blue.
        const SPoint centres[] = {{w / 4, h * 3 / 4}, {w * 3 / 4, h * 3 / 4}, {w / 4, h / 4}, {w * 3 / 4, h / 4}};
        for (int corner = 0; corner < 4; ++corner) {
            const RGBQUAD seen = upright.GetPixelColor(centres[corner].x, centres[corner].y);
            const RGBQUAD wanted = quarters[c.corners[corner]];
            EXPECT_NEAR(seen.rgbRed, wanted.rgbRed, 8) << int(c.orientation) << " corner " << corner;
            EXPECT_NEAR(seen.rgbBlue, wanted.rgbBlue, 8) << int(c.orientation) << " corner " << corner;
            EXPECT_NEAR(seen.rgbGreen, wanted.rgbGreen, 8) << int(c.orientation) << " corner " << corner;
        }
    }
}

TEST(ReadingFiles, FileFactsAreRead) {
    REQUIRE_TESTDATA();
    const CPicture flower = LoadValid("flower.jpg");
    EXPECT_EQ(flower.GetXDPI(), 72);
    EXPECT_GT(flower.GetJpegQuality(), 0);
    const CPicture faxes = LoadValid("g4-multi.tiff");
    EXPECT_EQ(faxes.GetXDPI(), 400);
    // Pixels per centimetre: 28.34 is 72 per inch.
    EXPECT_EQ(LoadValid("tiff_strip_raw.tif").GetYDPI(), 72);
    const CPicture transparent = LoadValid("transparent.gif");
    EXPECT_EQ(transparent.GetTransIndex(), 255);
}

TEST(ReadingFiles, SetFrameChoosesThePageOrFrameToRead) {
    REQUIRE_TESTDATA();
    // The third page of multipage.tiff is larger than the first two.
    const CPicture third = LoadValid("multipage.tiff", 2);
    ASSERT_TRUE(third.IsValid()) << third.GetLastError();
    EXPECT_EQ(third.GetWidth(), 20u);
    EXPECT_EQ(third.GetNumFrames(), 3);
    EXPECT_TRUE(LoadValid("g4-multi.tiff", 2).IsValid());
    const CPicture last = LoadValid("iss634.gif", 41);
    ASSERT_TRUE(last.IsValid()) << last.GetLastError();
    EXPECT_EQ(last.GetNumFrames(), 42);
    // Guards against a reader that accepts the frame number but decodes the first frame anyway.
    EXPECT_FALSE(SameColours(LoadValid("iss634.gif", 0), last));

    // A frame past the end must fail with a text and not fall back to the last or first one. The
    // list covers a paged TIFF, an animation and a file with a single page.
    for (const char* name : {"multipage.tiff", "iss634.gif", "hopper.tif"}) {
        const CPicture missing = LoadValid(name, 99);
        EXPECT_FALSE(missing.IsValid()) << name;
        EXPECT_STRNE(missing.GetLastError(), "") << name;
    }
}

// The dispose_* animations draw a balloon into the top-left quarter in frame 1, then a red square
// in the middle in frame 2; what frame 2 shows of the balloon depends on frame 1's disposal.
TEST(ReadingFiles, GifFramesComposeByTheirDisposalRules) {
    REQUIRE_TESTDATA();
    // Frame numbers from 0; frame 0 is the screen before the balloon appears.
    const long balloon = 1, square = 2;
    // With y counted from the bottom, (15, 85) lies in the top-left quarter of the 100 x 100
    // screen, where the balloon goes. The point (50, 50) used further down lies in the red square.
    const RGBQUAD before = LoadValid("dispose_none.gif", 0).GetPixelColor(15, 85);
    const RGBQUAD drawn = LoadValid("dispose_none.gif", balloon).GetPixelColor(15, 85);
    // The balloon must change this pixel, or the checks for kept and restored could not be told
    // apart.
    ASSERT_FALSE(before == drawn);

    const CPicture kept = LoadValid("dispose_none.gif", square);
    EXPECT_EQ(kept.GetPixelColor(15, 85), drawn);
    const CPicture restored = LoadValid("dispose_prev.gif", square);
    EXPECT_EQ(restored.GetPixelColor(15, 85, false), before);
    // Restoring to the background leaves the area transparent.
    const CPicture cleared = LoadValid("dispose_bgnd.gif", square);
    ASSERT_TRUE(cleared.AlphaIsValid());
    EXPECT_EQ(cleared.AlphaGet(15, 85), 0);
    // The square of the current frame is drawn after the old area was cleared, so it must be
    // opaque.
    EXPECT_EQ(cleared.AlphaGet(50, 50), 255);
    EXPECT_EQ(kept.GetPixelColor(50, 50, false), cleared.GetPixelColor(50, 50, false));
}

// A true in the table demands a refusal. A false leaves both outcomes open: the file may load as a
// valid picture, or be refused with a text.
TEST(ReadingFiles, DamagedFilesAreRefusedWithATextOrLoadSafely) {
    REQUIRE_TESTDATA();
    const struct {
        const char* name;
        bool refused;
    } files[] = {
        {"broken.png", true},
        {"broken_data_stream.png", true},
        {"decompression_bomb.gif", true},
        {"zero_width.gif", true},
        {"libtiff_segfault.tif", true},
        {"tiff_wrong_bits_per_sample.tiff", false},
        {"tiff_wrong_bits_per_sample_2.tiff", false},
    };
    for (const auto& file : files) {
        CPicture picture;
        const bool loaded = LoadPicture(picture, TestPicture(std::string("bad/") + file.name));
        if (loaded) {
            EXPECT_FALSE(file.refused) << file.name;
            EXPECT_TRUE(picture.IsValid()) << file.name;
        } else {
            EXPECT_STRNE(picture.GetLastError(), "") << file.name;
            EXPECT_FALSE(picture.IsValid()) << file.name;
        }
    }
}

// Cutting a file short anywhere gives a clear refusal or what could be read, never a crash.
TEST(ReadingFiles, TruncatedFilesNeverCrash) {
    REQUIRE_TESTDATA();
    for (const char* name :
         {"hopper.jpg", "hopper.png", "hopper.gif", "hopper_lzw.tif", "iss634.gif", "hopper_g4.tif"}) {
        std::ifstream in(TestPicture(std::string("valid/") + name), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Also catches a file that could not be opened. With no bytes, bytes.size() - 1 below
        // would wrap round to a huge length.
        ASSERT_FALSE(bytes.empty()) << name;
        // The cuts fall inside or just after the signature, in the early header data, at one and
        // two thirds, and one byte before the end.
        for (size_t size : {size_t{8}, size_t{40}, bytes.size() / 3, bytes.size() * 2 / 3, bytes.size() - 1}) {
            CPicture picture;
            if (DecodePicture(picture, bytes.data(), size))
                EXPECT_TRUE(picture.IsValid()) << name << " cut at " << size;
            else EXPECT_STRNE(picture.GetLastError(), "") << name << " cut at " << size;
        }
    }
}

// An Adobe CMYK JPEG (inks stored inverted, as Adobe writes them), made with libjpeg itself.
TEST(ReadingFiles, CmykJpegComesInAsRgb) {
    // Since the inks are inverted, 255 means no ink. The first row has no black at all, the second
    // about half.
    const uint8_t stored[2][4] = {{200, 100, 50, 255}, {200, 100, 50, 128}};
    for (const auto& ink : stored) {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        // The error handler has to be in place before jpeg_create_compress, which may already
        // report through it.
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        // With a null buffer, libjpeg allocates the memory itself and enlarges it as needed. The
        // caller owns the result and must release it with free.
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = info.image_height = 16;
        info.input_components = 4;
        info.in_color_space = JCS_CMYK;
        // Must come after in_color_space is set, because the defaults depend on it: for CMYK input
        // libjpeg keeps four channels and writes the Adobe marker. The quality is set afterwards,
        // or the defaults would overwrite it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 95, TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<uint8_t> row(16 * 4);
        for (size_t i = 0; i < row.size(); ++i) row[i] = ink[i % 4];
        while (info.next_scanline < 16) {
            JSAMPROW pointer = row.data();
            jpeg_write_scanlines(&info, &pointer, 1);
        }
        // Finishing flushes the last data and stores the final buffer and size, so both are read
        // after this. Destroying the compressor does not free the buffer.
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        const std::vector<uint8_t> bytes(buffer, buffer + size);
        std::free(buffer);

        CPicture picture;
        ASSERT_TRUE(DecodePicture(picture, bytes.data(), bytes.size(), FORMAT_JPG)) << picture.GetLastError();
        EXPECT_EQ(picture.GetBpp(), 24u);
        const RGBQUAD colour = picture.GetPixelColor(8, 8);
        // Each colour is the inverted ink scaled by the inverted black. With black at 255, red
        // stays 200; with 128 it is 200 * 128 / 255 = 100, and green and blue become 50 and 25.
        // The tolerance of 3 allows for JPEG loss.
        EXPECT_NEAR(colour.rgbRed, ink[0] * ink[3] / 255, 3) << int(ink[3]);
        EXPECT_NEAR(colour.rgbGreen, ink[1] * ink[3] / 255, 3) << int(ink[3]);
        EXPECT_NEAR(colour.rgbBlue, ink[2] * ink[3] / 255, 3) << int(ink[3]);
    }
}

TEST(ReadingFiles, ACutJpegKeepsTheRowsBeforeTheCut) {
    CPicture picture = MakePattern(256, 256, 24);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(picture, bytes, FORMAT_JPG));
    CPicture cut;
    // A cut in the image data still counts as a successful decode, unlike a file that ends in its
    // header.
    ASSERT_TRUE(DecodePicture(cut, bytes.data(), bytes.size() * 3 / 4, FORMAT_JPG)) << cut.GetLastError();
    // A JPEG stores its rows from the top down: the top row (the picture's last) is complete.
    const RGBQUAD top = cut.GetPixelColor(40, 255), wanted = picture.GetPixelColor(40, 255);
    EXPECT_NEAR(top.rgbRed, wanted.rgbRed, 6);
    EXPECT_NEAR(top.rgbGreen, wanted.rgbGreen, 6);
    // Row 0 is the bottom one, stored last and so lost in the cut. It must be plain zeros, not
    // leftover memory or a repeat of the rows above.
    EXPECT_EQ(cut.GetPixelColor(40, 0), (RGBQUAD{0, 0, 0, 0}));
}

}  // namespace
