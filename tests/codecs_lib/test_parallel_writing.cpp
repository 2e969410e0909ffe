// Large TIFF and PNG files are compressed on all cores: what they hold reads back exactly, a
// TIFF's bytes are those libtiff writes row by row on one thread, and a PNG's image data is the
// rows libpng would filter, in one valid zlib stream.
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "codec_test_support.h"
#include "kit/codecs/picture_files.h"
#include "kit/parallel.h"

namespace {

// The pixel layouts the tests go through: three or four samples of 8 bits, one sample of 8 bits,
// and palette indices of 8 or 4 bits.
enum class KKind { Colour, ColourAlpha, Grey, Palette8, Palette4 };

struct SPictureCase {
    const char* name;
    KKind kind;
};

// Shared by the TIFF and PNG tests. A layout added here also needs its depth in MakePicture and
// its row size in the PNG test.
constexpr SPictureCase kKinds[] = {{"colour", KKind::Colour},
                                   {"colour with alpha", KKind::ColourAlpha},
                                   {"grey", KKind::Grey},
                                   {"8-bit palette", KKind::Palette8},
                                   {"4-bit palette", KKind::Palette4}};

// Odd sizes, so that no row, strip or block comes out even; noise in colour, so that the files
// are not trivially small.
CPicture MakePicture(KKind kind, uint32_t width, uint32_t height) {
    // Alpha is not part of the depth: ColourAlpha is a 24-bit picture that gets a separate alpha
    // channel further down.
    const uint32_t bpp = kind == KKind::Palette4 ? 4 : kind == KKind::Grey || kind == KKind::Palette8 ? 8 : 24;
    CPicture picture = MakePattern(width, height, bpp, kind == KKind::Grey);
    if (bpp == 24) {
        EXPECT_TRUE(picture.Noise(60));
    }
    if (kind == KKind::ColourAlpha) {
        EXPECT_TRUE(picture.AlphaCreate());
        // The cast wraps the sum at 256, so alpha passes through the full range again and again: x
        // = 40 in row 0 gives 280, stored as 24.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) picture.AlphaSet(x, y, static_cast<uint8_t>(x * 7 + y * 3));
    }
    return picture;
}

// A file that cannot be opened gives an empty vector, which then fails the caller's comparison.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, closed at the end of the statement, so the file is complete when
// libtiff opens it.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- TIFF

template <class T>
void CopyField(TIFF* from, TIFF* to, uint32_t tag) {
    // T must be the type libtiff keeps for the tag: the value goes through variable arguments,
    // where the compiler checks nothing, and a wrong width would corrupt it. A field the source
    // lacks is left unset in the target too.
    T value{};
    if (TIFFGetField(from, tag, &value)) TIFFSetField(to, tag, value);
}

// The first page of a TIFF file written again by libtiff alone, row by row, with every field the
// kit writes.
std::vector<uint8_t> RewrittenRowByRow(const std::string& source, const std::string& target) {
    TIFF* in = TIFFOpen(source.c_str(), "r");
    TIFF* out = TIFFOpen(target.c_str(), "w");
    EXPECT_TRUE(in && out);
    if (!in || !out) return {};
    // The rows per strip have to match, otherwise libtiff would choose its own strip height and
    // the compressed strips would differ.
    for (uint32_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP})
        CopyField<uint32_t>(in, out, tag);
    // Order matters: the predictor belongs to the LZW and deflate codecs, and libtiff accepts the
    // tag only once the compression has been set.
    for (uint32_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PLANARCONFIG, TIFFTAG_ORIENTATION,
                         TIFFTAG_COMPRESSION, TIFFTAG_PHOTOMETRIC, TIFFTAG_PREDICTOR, TIFFTAG_RESOLUTIONUNIT})
        CopyField<uint16_t>(in, out, tag);
    for (uint32_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION}) CopyField<float>(in, out, tag);
    // Read as a count and a pointer to an array that belongs to the open source file, so it must
    // be used before that file is closed.
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &extraCount, &extra))
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, extraCount, extra);
    // Three arrays, again owned by the source file. libtiff takes their length from the bits per
    // sample, which therefore had to be copied first: 16 entries each for 4 bits, 256 for 8.
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue)) TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
    uint32_t height = 0;
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    // One decoded row, reused for the whole page. Rows are read and written strictly from the top,
    // as compressed strips need.
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(in)));
    for (uint32_t y = 0; y < height; ++y) {
        EXPECT_GE(TIFFReadScanline(in, row.data(), y, 0), 0);
        EXPECT_GE(TIFFWriteScanline(out, row.data(), y, 0), 0);
    }
    // Closing writes the last strip and the directory, so it has to come before the file is read
    // back.
    TIFFClose(out);
    TIFFClose(in);
    return ReadFile(target);
}

// Gives 0 for a file that does not open, so the caller's check fails instead of crashing.
uint32_t StripCount(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    const uint32_t strips = tiff ? TIFFNumberOfStrips(tiff) : 0;
    if (tiff) TIFFClose(tiff);
    return strips;
}

// Checks the content first, by a round trip, then the exact bytes. The kit's file serves as the
// source for libtiff's rewrite, so the rewrite alone could not show that the pixels are right;
// SameColours does that.
TEST(ParallelWriting, TiffStripsAreTheBytesLibtiffWritesRowByRow) {
    CTempFolder folder;
    for (uint32_t compression : {uint32_t{COMPRESSION_LZW}, uint32_t{COMPRESSION_ADOBE_DEFLATE}})
        for (const SPictureCase& c : kKinds) {
            const std::string what = std::string(c.name) + (compression == COMPRESSION_LZW ? ", LZW" : ", deflate");
            CPicture picture = MakePicture(c.kind, 1501, 1001);
            picture.SetCodecOption(compression);
            std::vector<uint8_t> bytes;
            const CPicture back = RoundTrip(picture, FORMAT_TIF, &bytes);
            EXPECT_TRUE(SameColours(picture, back)) << what;
            EXPECT_EQ(back.AlphaIsValid(), picture.AlphaIsValid()) << what;

            WriteFile(folder / "kit.tif", bytes);
            // Makes sure the picture is cut into enough strips for the comparison to cover work
            // shared among threads.
            EXPECT_GT(StripCount(folder / "kit.tif"), 100u) << what;
            // Compares whole files, directory and offsets included: a field newly written by the
            // kit must be added to RewrittenRowByRow as well. A plain bool keeps a failure from
            // printing megabytes.
            EXPECT_TRUE(bytes == RewrittenRowByRow(folder / "kit.tif", folder / "libtiff.tif")) << what;
        }
}

TEST(ParallelWriting, EveryPageOfAMultiPageTiffReadsBack) {
    // Pages of different size and layout, so settings carried over from one page to the next would
    // show.
    std::vector<CPicture> pages{MakePicture(KKind::Colour, 1201, 803), MakePicture(KKind::Palette8, 999, 1001),
                                MakePicture(KKind::ColourAlpha, 641, 480)};
    // The pointers point into pages, which must not grow or be moved from until the encoding is
    // done.
    std::vector<CPicture*> pointers;
    for (CPicture& page : pages) pointers.push_back(&page);
    CMemoryFile file;
    std::string error;
    ASSERT_TRUE(EncodePictures(file, pointers, FORMAT_TIF, false, &error)) << error;
    for (size_t k = 0; k < pages.size(); ++k) {
        CPicture page;
        // Chosen before the decode, which reads the page the picture asks for; page numbers start
        // at 0.
        page.SetFrame(static_cast<long>(k));
        ASSERT_TRUE(DecodePicture(page, file.Data().data(), file.Data().size(), FORMAT_TIF)) << page.GetLastError();
        EXPECT_TRUE(SameColours(pages[k], page)) << "page " << k;
    }
}

// ---- PNG

struct SChunk {
    // Length and checksum are not kept; Chunks has checked them by the time it stores one of
    // these.
    std::string type;
    std::vector<uint8_t> data;
};

// Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit an
// int. 00 00 20 00 gives 8192.
uint32_t BigEndian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Walks the file from behind the 8-byte signature. A chunk takes 12 bytes besides its data:
// length, type and checksum, 4 each. An empty file gives no chunks.
std::vector<SChunk> Chunks(const std::vector<uint8_t>& file) {
    std::vector<SChunk> chunks;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t size = BigEndian(&file[at]);
        // Tested before anything is read from the chunk, because the length comes from the file
        // and could point past the end.
        if (at + 12 + size > file.size()) {
            ADD_FAILURE() << "a chunk runs past the end";
            break;
        }
        const uint8_t* typeAndData = &file[at + 4];
        // PNG's checksum covers the type and the data but not the length, hence 4 + size bytes
        // from the type on.
        EXPECT_EQ(crc32(0, typeAndData, 4 + size), BigEndian(typeAndData + 4 + size)) << "chunk at " << at;
        chunks.push_back({std::string(typeAndData, typeAndData + 4), {typeAndData + 4, typeAndData + 4 + size}});
        at += 12 + size;
    }
    return chunks;
}

// The zlib stream runs on across IDAT chunks, which can split it anywhere, so it has to be joined
// before it can be inflated or compared.
std::vector<uint8_t> ImageData(const std::vector<SChunk>& chunks) {
    std::vector<uint8_t> stream;
    for (const SChunk& chunk : chunks)
        if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    return stream;
}

// Inflates a whole zlib stream, checksum included; empty when it is not one.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t size) {
    // One byte more than expected, so that a stream that is too long does not pass for a right
    // one: one extra byte shows in the length, and more make uncompress fail for lack of room.
    std::vector<uint8_t> data(size + 1);
    uLongf length = static_cast<uLongf>(data.size());
    if (uncompress(data.data(), &length, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) return {};
    data.resize(length);
    return data;
}

// A PNG file's rows, palette and size written again by libpng itself with its default settings.
// libpng reports errors by longjmp: each step calls setjmp itself and keeps what it touches in members.
class CLibpngRewrite {
public:
    // Keeps a reference to the file, not a copy, so the caller's vector must outlive this object.
    // With null error handlers libpng uses its own, which end in the longjmp.
    explicit CLibpngRewrite(const std::vector<uint8_t>& file) : m_in(file) {
        m_reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        m_readInfo = png_create_info_struct(m_reader);
        m_writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        m_writeInfo = png_create_info_struct(m_writer);
    }
    // The reader lives as long as the writer because Write takes the palette and the rows from
    // m_readInfo, which owns them.
    ~CLibpngRewrite() {
        png_destroy_read_struct(&m_reader, &m_readInfo, nullptr);
        png_destroy_write_struct(&m_writer, &m_writeInfo);
    }
    CLibpngRewrite(const CLibpngRewrite&) = delete;
    CLibpngRewrite& operator=(const CLibpngRewrite&) = delete;

    // Read has to succeed first, as Write draws on what it stored. A failure gives an empty
    // vector, so the caller's comparison fails too.
    std::vector<uint8_t> Bytes() {
        if (!Read() || !Write()) {
            ADD_FAILURE() << "libpng failed";
            return {};
        }
        return m_out;
    }

private:
    bool Read() {
        // An error inside png_read_png, or in the callback below, comes back here as a non-zero
        // value. The jump is valid only while this call is still running, so Write needs a setjmp
        // of its own.
        if (setjmp(png_jmpbuf(m_reader))) return false;
        png_set_read_fn(m_reader, this, [](png_structp png, png_bytep data, size_t size) {
            auto* self = static_cast<CLibpngRewrite*>(png_get_io_ptr(png));
            // png_error does not return, so the copy below runs only when all the bytes are there.
            if (self->m_position + size > self->m_in.size()) png_error(png, "truncated");
            std::memcpy(data, self->m_in.data() + self->m_position, size);
            self->m_position += size;
        });
        // Reads the whole image into rows held by m_readInfo. The identity transform leaves
        // indices and packed bits as they are in the file, which the comparison of filtered rows
        // relies on.
        png_read_png(m_reader, m_readInfo, PNG_TRANSFORM_IDENTITY, nullptr);
        return true;
    }

    bool Write() {
        if (setjmp(png_jmpbuf(m_writer))) return false;
        png_set_write_fn(
            m_writer, this,
            [](png_structp png, png_bytep data, size_t size) {
                auto* self = static_cast<CLibpngRewrite*>(png_get_io_ptr(png));
                self->m_out.insert(self->m_out.end(), data, data + size);
            },
            nullptr);
        png_uint_32 width = 0, height = 0;
        int depth = 0, colourType = 0;
        png_get_IHDR(m_reader, m_readInfo, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
        // No filter or compression level is set anywhere, so libpng's defaults apply, and those
        // are what the kit's output is measured against. Only size, depth, colour type, palette
        // and rows are carried over, enough since the caller looks at the image data alone.
        png_set_IHDR(m_writer, m_writeInfo, width, height, depth, colourType, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_colorp palette = nullptr;
        int colours = 0;
        if (png_get_PLTE(m_reader, m_readInfo, &palette, &colours))
            png_set_PLTE(m_writer, m_writeInfo, palette, colours);
        // libpng reads the bits after the last pixel of a row as they were in its buffer: they are
        // cleared as the kit's pictures have them.
        png_bytepp rows = png_get_rows(m_reader, m_readInfo);
        // Bits in use in a row's last byte, 0 when it is full. 101 pixels of 4 bits are 404 bits,
        // which leaves 4: the mask 0xFF << 4 is cut to 0xF0 and keeps the last pixel, which sits
        // in the high bits.
        const png_uint_32 usedBits = width * static_cast<png_uint_32>(depth) % 8;
        if (colourType == PNG_COLOR_TYPE_PALETTE && usedBits)
            for (png_uint_32 y = 0; y < height; ++y)
                rows[y][png_get_rowbytes(m_reader, m_readInfo) - 1] &= static_cast<png_byte>(0xFF << (8 - usedBits));
        // The writer only borrows the rows; they still belong to m_readInfo.
        png_set_rows(m_writer, m_writeInfo, rows);
        png_write_png(m_writer, m_writeInfo, PNG_TRANSFORM_IDENTITY, nullptr);
        return true;
    }

    const std::vector<uint8_t>& m_in;
    size_t m_position = 0;
    std::vector<uint8_t> m_out;
    png_structp m_reader = nullptr;
    png_infop m_readInfo = nullptr;
    png_structp m_writer = nullptr;
    png_infop m_writeInfo = nullptr;
};

// Checks the picture by a round trip, the chunks by their checksums and sizes, and the filtering
// by comparing inflated rows with those of libpng's rewrite.
TEST(ParallelWriting, PngRowsAreFilteredAsLibpngFiltersThemInOneValidStream) {
    // 2501 x 901 takes several blocks of a megabyte in every layout; 101 x 71 one.
    for (const SPictureCase& c : kKinds)
        for (uint32_t width : {2501u, 101u}) {
            const uint32_t height = width == 101 ? 71 : 901;
            const std::string what = std::string(c.name) + " " + std::to_string(width) + "x" + std::to_string(height);
            CPicture picture = MakePicture(c.kind, width, height);
            std::vector<uint8_t> bytes;
            const CPicture back = RoundTrip(picture, FORMAT_PNG, &bytes);
            EXPECT_TRUE(SameColours(picture, back)) << what;
            EXPECT_EQ(back.AlphaIsValid(), picture.AlphaIsValid()) << what;

            const std::vector<SChunk> chunks = Chunks(bytes);
            for (size_t i = 0; i < chunks.size(); ++i) {
                // Every chunk of image data but the last is of libpng's size.
                if (chunks[i].type == "IDAT" && i + 1 < chunks.size() && chunks[i + 1].type == "IDAT") {
                    EXPECT_EQ(chunks[i].data.size(), 8192u) << what;
                }
            }
            // An ASSERT, because back() on an empty vector would be undefined.
            ASSERT_FALSE(chunks.empty());
            EXPECT_EQ(chunks.back().type, "IEND") << what;

            // Made from the kit's own file, so it shows only that filtering and compression agree
            // with libpng. That the pixels are right rests on SameColours above.
            const std::vector<uint8_t> reference = ImageData(Chunks(CLibpngRewrite(bytes).Bytes()));
            // Bits per row, rounded up to whole bytes. A 4-bit palette at width 101 gives (404 +
            // 7) / 8 = 51; colour at width 2501 gives 7503.
            const size_t rowBytes = (size_t{width} * (c.kind == KKind::Palette4 ? 4 : 8) *
                                         (c.kind == KKind::Colour        ? 3
                                          : c.kind == KKind::ColourAlpha ? 4
                                                                         : 1) +
                                     7) /
                                    8;
            // Each row is preceded by one byte for its filter type, hence the + 1. Those bytes are
            // compared as well, so the choice of filter must match libpng's, row by row.
            const std::vector<uint8_t> rows = Inflate(ImageData(chunks), height * (rowBytes + 1));
            EXPECT_EQ(rows.size(), height * (rowBytes + 1)) << what;
            EXPECT_TRUE(rows == Inflate(reference, rows.size())) << what;
            // The small picture must match in its compressed bytes. For the large one only the
            // inflated rows are compared, as blocks compressed apart need not give the stream
            // libpng makes in one go.
            if (width == 101) {
                EXPECT_TRUE(ImageData(chunks) == reference) << what << ": one block is libpng's very stream";
            } else {
                // The leanest layout still passes: 4-bit rows take 1251 + 1 bytes, and 901 of them
                // make 1,128,052, above 1,048,576.
                EXPECT_GT(rows.size(), size_t{1} << 20) << what << " takes one block";
            }
        }
}

// A file that presses the picture's cancel when a number of bytes have been written to it.
class CCancellingFile final : public CKitFile {
public:
    // The picture is held by reference and is the very one being encoded, so the request reaches
    // the running write; it must outlive this file.
    CCancellingFile(CPicture& picture, size_t after) : m_picture(picture), m_after(after) {}
    size_t Read(void* buffer, size_t size) override { return m_file.Read(buffer, size); }
    size_t Write(const void* buffer, size_t size) override {
        // Counted before the data is passed on. The write that reaches the limit still goes
        // through, so the encoder has to notice the request itself and cannot take a failed write
        // for it. Bytes written again after a seek count too.
        m_written += size;
        if (m_written >= m_after) m_picture.RequestCancel(true);
        return m_file.Write(buffer, size);
    }
    bool Seek(int64_t offset, int origin) override { return m_file.Seek(offset, origin); }
    int64_t Tell() const override { return m_file.Tell(); }
    int64_t Size() const override { return m_file.Size(); }

private:
    CMemoryFile m_file;
    CPicture& m_picture;
    size_t m_after;
    size_t m_written = 0;
};

// Cancelling while bands are still being compressed stops the write, says so, and hangs nothing.
TEST(ParallelWriting, ACancelWhileBandsAreCompressedStopsTheWrite) {
    for (const int format : {FORMAT_TIF, FORMAT_PNG}) {
        // About 13.5 million bytes of noisy pixels, so the 200000th written byte should come
        // early. If the compressed file stayed smaller than that, cancel would never be pressed
        // and the check for failure would not hold.
        CPicture picture = MakePicture(KKind::Colour, 2501, 1801);
        picture.SetCodecOption(COMPRESSION_LZW);
        CCancellingFile file(picture, 200000);
        EXPECT_FALSE(EncodePicture(picture, file, format)) << format;
        // The error must be the cancel text, which tells a stop on request from a failed write.
        EXPECT_STREQ(picture.GetLastError(), kCancelled) << format;
    }
}

}  // namespace
