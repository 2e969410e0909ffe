// PNG through libpng. libpng reports errors by longjmp: each reader and writer keeps everything
// that must survive a jump in its members and calls setjmp in one small function.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "kit/codecs/byte_io.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/codec_support.h"
#include "kit/codecs/png_chunks.h"
#include "kit/codecs/png_image_data.h"
#include "kit/metadata.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

// Recognise compares all eight bytes, and Open uses the length to find where the first chunk
// header starts.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The text keyword XMP is stored under, and the name our colour profiles carry.
constexpr const char* kXmpKeyword = "XML:com.adobe.xmp";
constexpr const char* kProfileName = "ICC profile";

// State shared with the libpng callbacks, which get its address both as error pointer and as I/O
// pointer. It must therefore stay in place for as long as the png struct exists.
struct SPngStream {
    CKitFile* file = nullptr;
    // A fixed array, because a longjmp runs no destructors and a string built on the way out could
    // be lost.
    char message[256] = {};
    // The picture whose progress and cancel flags the rows read serve, and the rows of all passes.
    CPicture* picture = nullptr;
    // Progress is measured against height times passes: an interlaced picture of 100 rows read in
    // 7 passes counts 700 rows.
    uint32_t height = 0;
    uint32_t passes = 1;
    // Where the next chunk header starts: libpng reads the file front to back, so each header
    // passes through ReadData whole and its length can be weighed before libpng allocates for it.
    int64_t position = 0;
    // Open sets the real offset. Until then -1 matches no position, so no read is taken for a
    // chunk header.
    int64_t nextChunk = -1;
};

// libpng requires that this does not return. The text is copied before the jump because it may lie
// in a stack frame the jump abandons, as the one built in CheckChunkLength does.
void ErrorHandler(png_structp png, png_const_charp text) {
    auto* stream = static_cast<SPngStream*>(png_get_error_ptr(png));
    std::snprintf(stream->message, sizeof stream->message, "%s", text);
    png_longjmp(png, 1);
}

// Drops warnings; without a handler of our own libpng would print them to stderr.
void WarningHandler(png_structp, png_const_charp) {}

// libpng calls this after each row of each pass it reads.
void ReportRow(png_structp png, png_uint_32 row, int pass) {
    auto* stream = static_cast<SPngStream*>(png_get_io_ptr(png));
    // Rows of finished passes plus those of this one: pass 2, row 50 of 100 gives 250 out of 700.
    // The 64-bit arithmetic keeps the product from overflowing, and the clamp keeps one pass from
    // counting more than its height.
    const uint64_t done = uint64_t(std::max(pass, 0)) * stream->height + std::min<uint64_t>(row, stream->height);
    // A cancel leaves the decoder the only way libpng offers, as an error. Read then looks at the
    // picture's cancel flag to tell it from a damaged file.
    if (!ReportRows(*stream->picture, done, uint64_t{stream->passes} * stream->height)) png_error(png, kCancelled);
}

// Four bytes of length and four of type. The length counts the data alone, so header and checksum
// are added wherever an offset is worked out.
constexpr int64_t kChunkHeaderBytes = 8;
constexpr int64_t kChunkCrcBytes = 4;

// The longest text chunk read; libpng itself warns of any chunk above this size.
constexpr uint32_t kLargestTextChunk = 8'000'000;
// An ancillary, private chunk type that libpng does not know and so skips in small reads.
constexpr char kSkippedType[] = "skIp";

// Compares exactly four bytes, since a type in a chunk header has no terminating zero.
bool IsTextType(const png_bytep type) {
    return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0;
}

// libpng allocates (and clears) what a metadata chunk declares before reading it; a declared
// length the rest of the file cannot fill is refused first, and a text chunk above the cap is
// renamed for libpng to pass over unread. Image data is streamed, never held.
void CheckChunkLength(png_structp png, SPngStream& stream, png_bytep header) {
    // PNG stores numbers with the highest byte first.
    const uint32_t length =
        uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 | uint32_t{header[2]} << 8 | header[3];
    // Still holds the start of this header, so the whole chunk is added: a header at 8 with a
    // length of 13 puts the next one at 8 + 8 + 13 + 4 = 33. It must move before any return below,
    // or later headers would go unnoticed.
    stream.nextChunk += kChunkHeaderBytes + int64_t{length} + kChunkCrcBytes;
    if (std::memcmp(header + 4, "IDAT", 4) == 0) return;
    // The position is already past the header, so this counts data and checksum together. With 400
    // bytes left, a declared length of 396 passes and 397 is refused.
    const int64_t left = std::max<int64_t>(stream.file->Size() - stream.position, 0);
    if (int64_t{length} + kChunkCrcBytes <= left) {
        // Changes the type in libpng's own buffer before libpng looks at it. The stored checksum
        // no longer matches then, but for an ancillary chunk libpng only warns of that, and
        // WarningHandler drops the warning.
        if (IsTextType(header + 4) && length > kLargestTextChunk) std::memcpy(header + 4, kSkippedType, 4);
        return;
    }
    // Bytes that are not letters show as question marks, so a damaged type cannot put control
    // characters into the message.
    char type[5] = {};
    for (int i = 0; i < 4; ++i) type[i] = std::isalpha(header[4 + i]) ? static_cast<char>(header[4 + i]) : '?';
    char text[sizeof stream.message];
    std::snprintf(text, sizeof text, "its %s chunk declares %u bytes, but the file has only %lld left", type, length,
                  static_cast<long long>(left));
    // Does not return. The locals here are plain arrays and numbers, so the jump skips no
    // destructor.
    png_error(png, text);
}

void ReadData(png_structp png, png_bytep data, size_t size) {
    auto* stream = static_cast<SPngStream*>(png_get_io_ptr(png));
    // libpng fetches length and type in one read of eight bytes. Both conditions are needed, since
    // other reads may also ask for eight bytes, and they are checked before the position moves on.
    const bool header = stream->position == stream->nextChunk && size == static_cast<size_t>(kChunkHeaderBytes);
    if (!stream->file->ReadExact(data, size)) png_error(png, "the file is truncated");
    stream->position += static_cast<int64_t>(size);
    // Runs before the bytes go back to libpng, so that a refused length is never used for an
    // allocation.
    if (header) CheckChunkLength(png, *stream, data);
}

void WriteData(png_structp png, png_bytep data, size_t size) {
    auto* stream = static_cast<SPngStream*>(png_get_io_ptr(png));
    if (!stream->file->WriteAll(data, size)) png_error(png, "the data could not be written");
}

// libpng calls this as its flush callback, and Write calls it once itself after the last chunk.
void FlushData(png_structp png) {
    auto* stream = static_cast<SPngStream*>(png_get_io_ptr(png));
    if (!stream->file->Flush()) png_error(png, "the data could not be written");
}

// How the decoder lays out a colour type and bit depth: 2-bit palettes and 16-bit samples widen
// to 8 bits, grey deeper than 1 bit to 8, colour to 24.
struct SPngLayout {
    // Whether the file has a real alpha channel. Transparency from a tRNS chunk does not count
    // here and is read separately.
    bool alpha;
    // Must be declared before colour, whose initialiser reads it.
    bool palette;
    // False for a palette, although PNG's palette colour type has the colour bit set as well.
    bool colour;
    uint32_t bpp = 24;

    // ReadPixels and the facts reader both use this, so that they agree on the depth. A 2-bit
    // palette gives 8, a 4-bit palette 4, 1-bit grey 1, 4-bit grey 8, and 16-bit colour keeps the
    // default 24.
    SPngLayout(int depth, int colourType)
        : alpha((colourType & PNG_COLOR_MASK_ALPHA) != 0),
          palette(colourType == PNG_COLOR_TYPE_PALETTE),
          colour(!palette && (colourType & PNG_COLOR_MASK_COLOR) != 0) {
        if (palette) bpp = depth == 2 ? 8 : static_cast<uint32_t>(depth);
        else if (!colour) bpp = depth == 1 ? 1 : 8;
    }
};

// One fully transparent palette entry is a transparent index; anything more is an alpha palette.
struct SPaletteAlpha {
    int clear = -1;
    bool alphaPalette = false;
    // Points into libpng's info struct and is valid only while that exists.
    png_bytep alphas = nullptr;
    int alphaCount = 0;
};

// Returns the defaults, no clear index and no alpha palette, when either the palette or its tRNS
// chunk is missing.
SPaletteAlpha ReadPaletteAlpha(png_structp png, png_infop info) {
    SPaletteAlpha result;
    png_colorp entries = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &entries, &count) ||
        !png_get_tRNS(png, info, &result.alphas, &result.alphaCount, nullptr) || !result.alphas)
        return {};
    // Entries beyond the palette are ignored. The chunk may also be shorter than the palette, and
    // the colours it leaves out are opaque.
    result.alphaCount = std::min(result.alphaCount, count);
    // Alphas 255, 0, 255 give clear index 1. Alphas 0, 128 give an alpha palette, and so does a
    // lone 128, since a transparent index can only express full transparency.
    int clear = -1, translucent = 0;
    for (int i = 0; i < result.alphaCount; ++i) {
        if (result.alphas[i] == 255) continue;
        ++translucent;
        if (result.alphas[i] == 0) clear = i;
    }
    if (translucent == 1 && clear >= 0) result.clear = clear;
    else result.alphaPalette = translucent > 0;
    return result;
}

// The transparent grey level or colour of a picture without alpha; false without one.
bool ReadTransparentKey(png_structp png, png_infop info, int depth, bool colour, long& index, RGBQUAD& key) {
    png_color_16p value = nullptr;
    if (!png_get_tRNS(png, info, nullptr, nullptr, &value) || !value) return false;
    if (!colour) {
        // The key is stored at the file's depth while deeper grey pixels end up at 8 bits, so it
        // has to be scaled to match them. At one bit the pixels stay 0 or 1 and the low bit is the
        // index.
        index = depth == 1 ? (value->gray & 1) : ScaleSample(value->gray, static_cast<uint32_t>(depth));
        return true;
    }
    // For colour pictures the key decides what is transparent; the index only has to be
    // non-negative to say that there is one.
    index = 0;
    const auto bits = static_cast<uint32_t>(depth);
    key = RGBQUAD{ScaleSample(value->blue, bits), ScaleSample(value->green, bits), ScaleSample(value->red, bits), 0};
    return true;
}

bool ReadDpi(png_structp png, png_infop info, long& xdpi, long& ydpi) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // Without the metre unit the chunk gives only the shape of a pixel, and a zero would give a
    // useless resolution, so both count as no resolution.
    if (!png_get_pHYs(png, info, &x, &y, &unit) || unit != PNG_RESOLUTION_METER || !x || !y) return false;
    // Rounded rather than cut off: 2835 pixels per metre is 72.009 per inch and becomes 72, while
    // 11811 is 299.9994 and becomes 300.
    xdpi = std::lround(x * kMetresPerInch);
    ydpi = std::lround(y * kMetresPerInch);
    return true;
}

// Copies everything out, because the pointers libpng returns belong to its info struct. It finds
// whatever has been read so far, so a call after png_read_end also sees chunks that follow the
// pixels.
SPictureMetadata ReadMetadataChunks(png_structp png, png_infop info) {
    SPictureMetadata metadata;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileSize) && profile)
        metadata.icc.assign(profile, profile + profileSize);
    png_bytep exif = nullptr;
    png_uint_32 exifSize = 0;
    if (png_get_eXIf_1(png, info, &exifSize, &exif) && exif) metadata.exif.assign(exif, exif + exifSize);
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    // If several texts carry the XMP keyword, the last one is kept.
    for (int i = 0; i < count; ++i)
        if (texts[i].key && texts[i].text && std::strcmp(texts[i].key, kXmpKeyword) == 0) metadata.xmp = texts[i].text;
    return metadata;
}

// Reads one file once, through either Read or ReadFacts. The row buffers are members so that a
// jump out of libpng cannot skip their release; the destructor frees them along with libpng's
// structs.
class CPngReader {
public:
    CPngReader(CKitFile& file, CPicture& picture) : m_picture(picture) {
        m_stream.file = &file;
        m_stream.picture = &picture;
    }
    // Also runs when Open got only part of the way; libpng accepts null structs here.
    ~CPngReader() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    // libpng keeps the address of m_stream, so a copy would share structs that still point into
    // the original.
    CPngReader(const CPngReader&) = delete;
    CPngReader& operator=(const CPngReader&) = delete;

    bool Read() {
        if (!Open()) return false;
        // Every libpng error in the calls below comes back here, including those raised inside
        // ReadPixels. It must be set before the first read.
        if (setjmp(png_jmpbuf(m_png))) {
            // The rows may be only partly filled, so the pixels are dropped before the reason is
            // worked out.
            m_picture.Destroy();
            if (m_picture.IsCancelRequested()) return Cancelled(m_picture);
            return ReadFailed();
        }
        png_read_info(m_png, m_info);
        if (!ReadPixels()) return false;
        // This sets a jump target of its own, which is dead once it returns. After it only
        // libpng's getters may be called, not functions that can raise an error.
        ReadTrailingChunks();
        // Comes after the trailing chunks so that metadata stored behind the pixels is included.
        // Turning comes last, as it needs the finished picture.
        const int orientation = ReadMetadata();
        return ApplyOrientation(m_picture, orientation);
    }

    // The facts a decoded picture would show: libpng reads the chunks before the pixels as for
    // decoding, and those after them are walked with the image data skipped, never inflated.
    KHeaderFacts ReadFacts(SPictureFacts& facts) {
        if (!Open()) return KHeaderFacts::kFailed;
        // Guards the getters and reads below in the same way as in Read, but there are no pixels
        // to drop.
        if (setjmp(png_jmpbuf(m_png))) {
            ReadFailed();
            return KHeaderFacts::kFailed;
        }
        png_read_info(m_png, m_info);
        return FactsBeforeAndAfterPixels(facts);
    }

private:
    bool Open() {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_stream, ErrorHandler, WarningHandler);
        if (m_png) m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info) {
            m_picture.SetLastError("Not enough memory to read the PNG file");
            return false;
        }
        // Positions count from where the file stands now, and the first chunk header follows the
        // eight signature bytes.
        m_stream.position = m_stream.file->Tell();
        m_stream.nextChunk = m_stream.position + static_cast<int64_t>(sizeof kSignature);
        png_set_read_fn(m_png, &m_stream, ReadData);
        // Makes libpng refuse larger dimensions as soon as it reads the header, before any pixel
        // memory is requested.
        png_set_user_limits(m_png, kMaxDimension, kMaxDimension);
        return true;
    }

    // Returns false so that a caller can pass it straight on. The message is the one ErrorHandler
    // stored before jumping.
    bool ReadFailed() {
        m_picture.SetLastError(std::string("Cannot read the PNG file: ") + m_stream.message);
        return false;
    }

    // After png_read_info, which stops having read the first IDAT chunk's length and type.
    KHeaderFacts FactsBeforeAndAfterPixels(SPictureFacts& facts) {
        png_uint_32 width = 0, height = 0;
        int depth = 0, colourType = 0;
        png_get_IHDR(m_png, m_info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
        if (!FitsTheKit(width, height)) return KHeaderFacts::kDecodeNeeded;
        const SPngLayout layout(depth, colourType);
        facts.bpp = layout.bpp;
        facts.frames = 1;
        facts.alpha = layout.alpha;
        RGBQUAD key{};
        // An alpha palette gives -1 here, because it has no single transparent index.
        if (layout.palette) facts.transIndex = ReadPaletteAlpha(m_png, m_info).clear;
        else if (!layout.alpha) ReadTransparentKey(m_png, m_info, depth, layout.colour, facts.transIndex, key);
        ReadDpi(m_png, m_info, facts.xdpi, facts.ydpi);

        SPictureMetadata metadata = ReadMetadataChunks(m_png, m_info);
        constexpr int64_t kChunkHeaderSize = 8;
        // The chunks behind the pixels are read by our own walker, so libpng's limits are passed
        // on to it.
        const png_alloc_size_t largest = png_get_chunk_malloc_max(m_png);
        const png_uint_32 textChunks = png_get_chunk_cache_max(m_png);
        png_textp texts = nullptr;
        const auto textsRead = static_cast<png_uint_32>(png_get_text(m_png, m_info, &texts, nullptr));
        SPngChunkLimits limits;
        // Zero means no limit to libpng; the largest length PNG allows stands in for it.
        limits.largestChunk = largest > 0 ? largest : PNG_UINT_31_MAX;
        // Zero again means no limit, so an allowance that is used up becomes 1 and not 0. With a
        // limit of 1000 and 10 texts held, 990 is passed on.
        limits.textChunksLeft = textChunks == 0 ? 0 : textChunks > textsRead ? textChunks - textsRead : 1;
        // libpng has consumed the first IDAT header, and ReadData takes no more than it is asked
        // for, so eight bytes back is where that header starts. If it lies at 33, the file stands
        // at 41.
        if (!ReadPngChunksAfterPixels(*m_stream.file, m_stream.file->Tell() - kChunkHeaderSize, limits, metadata))
            return KHeaderFacts::kDecodeNeeded;

        // Decoding turns the pixels upright, so the facts must show the turned size: 4000 x 3000
        // with a quarter turn is reported as 3000 x 4000. The walker may have added EXIF data,
        // hence the place after it.
        const bool quarterTurn = TurnsAQuarter(ExifOrientation(metadata.exif));
        facts.width = quarterTurn ? height : width;
        facts.height = quarterTurn ? width : height;
        SetMetadataFacts(metadata, facts);
        return KHeaderFacts::kRead;
    }

    // XMP may follow the pixels; a file cut short there loses only what came after them.
    void ReadTrailingChunks() {
        // Replaces the target set in Read. With that one still active, an error here would destroy
        // a picture whose pixels are complete.
        if (setjmp(png_jmpbuf(m_png))) return;
        png_read_end(m_png, m_info);
    }

    // Returns the EXIF orientation, which the pixels still have to take.
    int ReadMetadata() {
        SPictureMetadata metadata = ReadMetadataChunks(m_png, m_info);
        // Taken before the metadata is moved into the picture.
        const int orientation = ExifOrientation(metadata.exif);
        m_picture.SetMetadata(std::move(metadata));
        return orientation;
    }

    bool ReadPixels() {
        png_uint_32 width = 0, height = 0;
        int depth = 0, colourType = 0;
        png_get_IHDR(m_png, m_info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
        const SPngLayout layout(depth, colourType);
        const bool alpha = layout.alpha, palette = layout.palette, colour = layout.colour;
        const uint32_t bpp = layout.bpp;

        // These transforms bring the rows to the layout SPngLayout announced. Without alpha,
        // libpng writes straight into the picture's memory, so a mismatch would overrun its rows.
        // All must be requested before png_read_update_info.
        if (depth == 16) png_set_scale_16(m_png);
        // The picture keeps blue first, PNG red first.
        if (colour) png_set_bgr(m_png);
        // Gives each 2-bit index a byte of its own without changing its value, so that it still
        // points at the same palette entry.
        if (palette && depth == 2) png_set_packing(m_png);
        // Scales 2-bit and 4-bit levels to the full 8-bit range; 1-bit grey stays packed.
        if (!palette && !colour && depth > 1 && depth < 8) png_set_expand_gray_1_2_4_to_8(m_png);
        // Gives 7 for an interlaced file and 1 otherwise. The count goes to ReportRow and decides
        // how ReadRowsWithAlpha buffers.
        const int passes = png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);
        m_stream.height = height;
        m_stream.passes = static_cast<uint32_t>(std::max(passes, 1));
        png_set_read_status_fn(m_png, ReportRow);

        if (!m_picture.Create(width, height, bpp, FORMAT_PNG)) return false;
        m_picture.SetNumFrames(1);
        if (palette) ReadPalette();
        else if (!colour) m_picture.SetGrayPalette();
        if (!palette && !alpha) ReadSingleTransparentColour(depth, colour);
        ReadResolution();

        if (alpha) {
            m_picture.AlphaCreate();
            ReadRowsWithAlpha(passes, colour ? 4 : 2);
        } else {
            m_rows.resize(height);
            // The picture's rows run from bottom to top and the file's from top to bottom: with
            // 100 rows, file row 0 goes to picture row 99. Pointing libpng at them avoids a copy
            // and works for interlaced files too.
            for (uint32_t y = 0; y < height; ++y) m_rows[y] = m_picture.GetBits(height - 1 - y);
            png_read_image(m_png, m_rows.data());
        }
        return true;
    }

    void ReadPalette() {
        png_colorp entries = nullptr;
        int count = 0;
        if (!png_get_PLTE(m_png, m_info, &entries, &count)) return;
        // Bounded by both counts, since a file may declare fewer or more entries than the
        // picture's depth provides.
        for (int i = 0; i < count && i < static_cast<int>(m_picture.GetNumColors()); ++i)
            m_picture.SetPaletteColor(static_cast<uint8_t>(i),
                                      RGBQUAD{entries[i].blue, entries[i].green, entries[i].red, 0});

        const SPaletteAlpha paletteAlpha = ReadPaletteAlpha(m_png, m_info);
        if (paletteAlpha.clear >= 0) m_picture.SetTransIndex(paletteAlpha.clear);
        if (!paletteAlpha.alphaPalette) return;
        for (uint32_t i = 0; i < m_picture.GetNumColors(); ++i) {
            RGBQUAD entry = m_picture.GetPaletteColor(static_cast<uint8_t>(i));
            // The reserved byte carries the entry's alpha. Entries the chunk does not mention
            // become opaque.
            entry.rgbReserved = static_cast<int>(i) < paletteAlpha.alphaCount ? paletteAlpha.alphas[i] : 255;
            m_picture.SetPaletteColor(static_cast<uint8_t>(i), entry);
        }
        m_picture.AlphaPaletteEnable(true);
    }

    void ReadSingleTransparentColour(int depth, bool colour) {
        long index = -1;
        RGBQUAD key{};
        if (!ReadTransparentKey(m_png, m_info, depth, colour, index, key)) return;
        // Set for grey and colour alike; a colour picture also needs the key itself.
        m_picture.SetTransIndex(index);
        if (colour) m_picture.SetTransColor(key);
    }

    void ReadResolution() {
        long x = 0, y = 0;
        if (!ReadDpi(m_png, m_info, x, y)) return;
        m_picture.SetXDPI(x);
        m_picture.SetYDPI(y);
    }

    // Grey or colour samples followed by alpha: colour to the pixels, alpha to the alpha plane.
    void ReadRowsWithAlpha(int passes, uint32_t channels) {
        const uint32_t width = m_picture.GetWidth(), height = m_picture.GetHeight();
        const size_t rowBytes = size_t{width} * channels;
        // Rows that are complete after one pass can share a one-row buffer. Interlaced passes
        // return to every row, so the whole picture must be held: at 1000 x 1000 with four
        // channels that is 4,000,000 bytes instead of 4,000.
        if (passes == 1) {
            m_buffer.resize(rowBytes);
            for (uint32_t y = 0; y < height; ++y) {
                png_read_row(m_png, m_buffer.data(), nullptr);
                SplitAlpha(m_buffer.data(), height - 1 - y, channels);
            }
            return;
        }
        m_buffer.resize(rowBytes * height);
        m_rows.resize(height);
        // These pointers lead into m_buffer, which must not be resized until the rows are split.
        for (uint32_t y = 0; y < height; ++y) m_rows[y] = m_buffer.data() + rowBytes * y;
        png_read_image(m_png, m_rows.data());
        for (uint32_t y = 0; y < height; ++y) SplitAlpha(m_rows[y], height - 1 - y, channels);
    }

    // Here y is the picture's row, already flipped by the caller. With four channels, three bytes
    // go to the pixels and the fourth to the alpha plane; with two, one byte goes to each.
    void SplitAlpha(const uint8_t* source, uint32_t y, uint32_t channels) {
        uint8_t* pixels = m_picture.GetBits(y);
        uint8_t* alpha = m_picture.AlphaGetPointer(0, y);
        const uint32_t colourBytes = channels - 1;
        for (uint32_t x = 0; x < m_picture.GetWidth(); ++x, source += channels) {
            std::memcpy(pixels + size_t{x} * colourBytes, source, colourBytes);
            alpha[x] = source[colourBytes];
        }
    }

    CPicture& m_picture;
    SPngStream m_stream;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    std::vector<uint8_t> m_buffer;
    std::vector<png_bytep> m_rows;
};

// Writes one picture once. libpng produces the chunks before the pixels and the end chunk, and
// WritePngImageData puts the image data between them into the same file, so the order of the calls
// in Write is the order of the bytes.
class CPngWriter {
public:
    CPngWriter(CKitFile& file, CPicture& picture) : m_picture(picture) { m_stream.file = &file; }
    ~CPngWriter() { png_destroy_write_struct(&m_png, &m_info); }
    CPngWriter(const CPngWriter&) = delete;
    CPngWriter& operator=(const CPngWriter&) = delete;

    // On failure returns false with the reason in error.
    bool Write(std::string& error) {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &m_stream, ErrorHandler, WarningHandler);
        if (m_png) m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info) {
            error = "Not enough memory to write the PNG file";
            return false;
        }
        if (setjmp(png_jmpbuf(m_png))) {
            error = m_picture.IsCancelRequested() ? kCancelled
                                                  : std::string("Cannot write the PNG file: ") + m_stream.message;
            return false;
        }
        png_set_write_fn(m_png, &m_stream, WriteData, FlushData);
        WriteChunksBeforePixels();
        // The pixels are compressed here rather than by libpng, which keeps to one core.
        if (!WriteImageData(error)) return false;
        // Written as a plain chunk, because png_write_end raises an error when libpng has written
        // no image data itself.
        png_write_chunk(m_png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
        // A failed flush jumps to the target above like any other error, so a write that fails
        // late is still reported.
        FlushData(m_png);
        return true;
    }

private:
    // The order must match kColourTypes, which is indexed by these values.
    enum class KLayout { Palette, Grey, Colour, ColourAlpha };

    // The alpha plane is checked first, so even a palette picture that has one is written as
    // colour with alpha. Grey is ruled out by an alpha palette because a grey PNG can mark only a
    // single level as transparent.
    KLayout ChooseLayout() const {
        if (m_picture.AlphaIsValid()) return KLayout::ColourAlpha;
        if (m_picture.GetBpp() > 8) return KLayout::Colour;
        if (HasGreyRamp(m_picture) && !m_picture.AlphaPaletteIsEnabled()) return KLayout::Grey;
        return KLayout::Palette;
    }

    void WriteChunksBeforePixels() {
        const uint32_t width = m_picture.GetWidth(), height = m_picture.GetHeight();
        m_layout = ChooseLayout();
        static constexpr int kColourTypes[] = {PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB,
                                               PNG_COLOR_TYPE_RGB_ALPHA};
        const int depth =
            m_layout == KLayout::Palette || m_layout == KLayout::Grey ? static_cast<int>(m_picture.GetBpp()) : 8;
        png_set_IHDR(m_png, m_info, width, height, depth, kColourTypes[static_cast<int>(m_layout)], PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (m_layout == KLayout::Palette) WritePalette();
        WriteSingleTransparentColour(m_layout);
        // 300 dots per inch becomes 11811 pixels per metre, which ReadDpi turns back into 300.
        if (m_picture.GetXDPI() > 0 && m_picture.GetYDPI() > 0)
            png_set_pHYs(
                m_png, m_info,
                static_cast<png_uint_32>(std::lround(static_cast<double>(m_picture.GetXDPI()) / kMetresPerInch)),
                static_cast<png_uint_32>(std::lround(static_cast<double>(m_picture.GetYDPI()) / kMetresPerInch)),
                PNG_RESOLUTION_METER);
        WriteMetadata(m_layout == KLayout::Grey);
        // Writes the signature and everything set so far, so whatever belongs before the pixels
        // must be set above this line.
        png_write_info(m_png, m_info);
        m_image.width = width;
        m_image.height = height;
        m_image.rowBytes = png_get_rowbytes(m_png, m_info);
        // Whole bytes per pixel, but at least one: a 1-bit palette gives 1 x 1 / 8 = 0 and is
        // raised to 1, while colour with alpha gives 4 x 8 / 8 = 4.
        m_image.pixelBytes =
            std::max(1u, static_cast<uint32_t>(png_get_channels(m_png, m_info)) * static_cast<uint32_t>(depth) / 8);
        // libpng's own choice: palette and low-depth rows stay unfiltered.
        m_image.filtered = m_layout != KLayout::Palette && depth >= 8;
    }

    // No libpng call here: locals are safe.
    bool WriteImageData(std::string& error) {
        // Asks for rows in file order and flips them, so row 0 is the picture's top row. FileRow
        // changes no member and uses the scratch buffer it is given, so rows can be fetched in any
        // order.
        const PngRowReader readRow = [this](uint32_t row, uint8_t* out, std::vector<uint8_t>& scratch) {
            FileRow(m_picture.GetHeight() - 1 - row, out, scratch);
        };
        if (WritePngImageData(*m_stream.file, m_image, readRow, m_picture, error)) return true;
        // The cancel text passes on without a prefix, as a cancel is not a write error.
        if (error != kCancelled) error = "Cannot write the PNG file: " + error;
        return false;
    }

    // Row y of the picture as the file stores it: red, green, blue (and alpha), or the picture's
    // own indices or grey levels.
    void FileRow(uint32_t y, uint8_t* out, std::vector<uint8_t>& scratch) const {
        const uint32_t width = m_picture.GetWidth();
        if (m_layout == KLayout::Palette || m_layout == KLayout::Grey) {
            // Copies the file's row length, so nothing that lies beyond it in the picture's row is
            // written.
            std::memcpy(out, m_picture.GetBits(y), m_image.rowBytes);
            return;
        }
        const uint8_t* bgr = m_picture.GetBits(y);
        // Reached only by palette pictures with an alpha plane. The scratch row holds three colour
        // bytes for each pixel and then one more: at a width of 100, 400 bytes with the second
        // part from 300. The alpha written below comes from the picture's plane, not from that
        // part.
        if (m_picture.GetBpp() <= 8) {
            scratch.resize(size_t{width} * 4);
            PaletteRowToBgr(m_picture, y, scratch.data(), scratch.data() + size_t{width} * 3);
            bgr = scratch.data();
        }
        BgrToRgb(bgr, m_layout == KLayout::Colour ? nullptr : m_picture.AlphaGetPointer(0, y), width, out);
    }

    // What libpng is given lives in members: it may jump out past any local.
    void WriteMetadata(bool grey) {
        const SPictureMetadata& metadata = m_picture.GetMetadata();
        // libpng checks the profile; one it refuses is left out with a warning rather than failing the save.
        png_set_benign_errors(m_png, 1);
        if (IccProfileFits(metadata.icc, grey))
            png_set_iCCP(m_png, m_info, kProfileName, PNG_COMPRESSION_TYPE_BASE, metadata.icc.data(),
                         static_cast<png_uint_32>(metadata.icc.size()));
        m_exif = ExifForWriting(metadata.exif, m_picture.GetWidth(), m_picture.GetHeight());
        if (!m_exif.empty()) png_set_eXIf_1(m_png, m_info, static_cast<png_uint_32>(m_exif.size()), m_exif.data());
        if (!metadata.xmp.empty()) {
            // libpng copies the keyword and the text, so this struct may be local. The casts are
            // needed only because its fields are not const.
            png_text text{};
            text.compression = PNG_ITXT_COMPRESSION_NONE;
            text.key = const_cast<png_charp>(kXmpKeyword);
            text.text = const_cast<png_charp>(metadata.xmp.c_str());
            text.itxt_length = metadata.xmp.size();
            png_set_text(m_png, m_info, &text, 1);
        }
    }

    void WritePalette() {
        const uint32_t count = m_picture.GetNumColors();
        const RGBQUAD* palette = m_picture.GetPalette();
        png_color entries[256] = {};
        // Sized for the largest PNG palette; only the first alphaCount entries are written.
        png_byte alphas[256] = {};
        int alphaCount = 0;
        for (uint32_t i = 0; i < count; ++i) {
            entries[i] = png_color{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue};
            alphas[i] = m_picture.AlphaPaletteIsEnabled() ? palette[i].rgbReserved : 255;
            // Ends up one past the last entry that is not opaque, so opaque entries at the end
            // need not be stored: alphas 255, 0, 128, 255 give 3.
            if (m_picture.AlphaPaletteIsEnabled() && alphas[i] != 255) alphaCount = static_cast<int>(i) + 1;
        }
        png_set_PLTE(m_png, m_info, entries, static_cast<int>(count));
        // Without an alpha palette, a single transparent index is written as opaque entries up to
        // it and a zero at its place: index 5 needs six entries. An index outside the palette is
        // ignored.
        if (!m_picture.AlphaPaletteIsEnabled() && m_picture.IsTransparent() &&
            m_picture.GetTransIndex() < static_cast<long>(count)) {
            alphas[m_picture.GetTransIndex()] = 0;
            alphaCount = static_cast<int>(m_picture.GetTransIndex()) + 1;
        }
        if (alphaCount) png_set_tRNS(m_png, m_info, alphas, alphaCount, nullptr);
    }

    void WriteSingleTransparentColour(KLayout layout) {
        if (!m_picture.IsTransparent()) return;
        png_color_16 value{};
        if (layout == KLayout::Grey) {
            // A level outside the palette cannot occur in the pixels, so no key is written for it.
            if (m_picture.GetTransIndex() >= static_cast<long>(m_picture.GetNumColors())) return;
            // The index can serve as the grey level because this layout is chosen only for a grey
            // ramp, and the file keeps the picture's depth.
            value.gray = static_cast<png_uint_16>(m_picture.GetTransIndex());
        } else if (layout == KLayout::Colour) {
            const RGBQUAD colour = m_picture.GetTransColor();
            value.red = colour.rgbRed;
            value.green = colour.rgbGreen;
            value.blue = colour.rgbBlue;
        } else {
            // WritePalette has already handled a palette's transparency, and colour with alpha
            // carries it in each pixel.
            return;
        }
        png_set_tRNS(m_png, m_info, nullptr, 0, &value);
    }

    CPicture& m_picture;
    SPngStream m_stream;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    std::vector<uint8_t> m_exif;
    KLayout m_layout = KLayout::Colour;
    SPngImageLayout m_image;
};

// Has no state of its own: each call makes its own reader or writer, which is what allows one
// shared instance.
class CPngCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_PNG; }
    const char* Name() const override { return "PNG"; }
    const char* FilterName() const override { return "PNG files"; }
    const char* Patterns() const override { return "*.png"; }
    const char* MimeTypes() const override { return "image/png;"; }
    bool Recognise(const uint8_t* head, size_t size) const override {
        // The size is checked first, so a head shorter than the signature is refused without
        // reading past its end.
        return size >= sizeof kSignature && std::memcmp(head, kSignature, sizeof kSignature) == 0;
    }
    bool Decode(CKitFile& file, CPicture& picture) const override {
        return RunCodecStep(picture, [&] {
            // Lives inside the step, so libpng's structs are freed before the step returns.
            CPngReader reader(file, picture);
            return reader.Read();
        });
    }
    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        // The reader needs a picture even here, but on this path it only receives error text; the
        // facts go straight to the caller.
        return RunFactsStep(error, [&](CPicture& picture) { return CPngReader(file, picture).ReadFacts(facts); });
    }
    bool CanEncode() const override { return true; }
    bool Encode(CKitFile& file, CPicture& picture) const override {
        return RunEncodeStep(picture, [&](std::string& error) { return CPngWriter(file, picture).Write(error); });
    }
};

}  // namespace

const CCodec& PngCodec() {
    // Created on the first call and kept until the program ends, so the reference stays valid for
    // whoever stores it.
    static const CPngCodec codec;
    return codec;
}
