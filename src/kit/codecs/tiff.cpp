// TIFF through libtiff, opened on the kit's files. Common layouts (bilevel, grey, palette, RGB,
// with or without alpha, strips or tiles) are read sample by sample; everything else goes through
// libtiff's RGBA conversion.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <tiffio.h>

#include "kit/codecs/byte_io.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/codec_support.h"
#include "kit/codecs/ordered_bands.h"
#include "kit/codecs/tiff_exif.h"
#include "kit/frame_source.h"
#include "kit/kit_file.h"
#include "kit/metadata.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

// The largest single buffer libtiff may allocate: a strip of 16-bit RGBA at the pixel limit.
tmsize_t LargestAllocation() { return static_cast<tmsize_t>(MaxPixels()) * 8; }
// More samples per pixel than any real picture has; refusing them keeps scanlines small.
constexpr uint16_t kMaxSamples = 16;

// What the encoder can be asked for (ChooseCompression): DEFLATE is written as Adobe's; the fax
// codings hold only black and white.
constexpr SCompression kCompressions[] = {
    {"none", COMPRESSION_NONE},          {"lzw", COMPRESSION_LZW},   {"deflate", COMPRESSION_ADOBE_DEFLATE},
    {"packbits", COMPRESSION_PACKBITS},  {"jpeg", COMPRESSION_JPEG}, {"g4", COMPRESSION_CCITTFAX4, true},
    {"rle", COMPRESSION_CCITTRLE, true},
};
constexpr const char* kWriteFailed = "the data could not be written";
// Uncompressed bytes of the strips compressed together on one thread: dozens of bands in a large
// picture keep the cores evenly busy, and each band pays once for a libtiff handle of its own.
constexpr uint64_t kStripBandBytes = 1024 * 1024;

// ---- libtiff on a kit file, with its messages kept instead of printed

struct STiffStream {
    // Borrowed from whoever opened the handle; it has to outlive the TIFF, since libtiff reaches
    // the file through this pointer.
    CKitFile* file = nullptr;
    // Tells SeekProc whether a failed move counts as a write failure; while reading it is just a
    // bad offset.
    bool writing = false;
    // The latest message from libtiff; each new one replaces the one before.
    std::string error;
    // Set when the file refused a write, or a move that had to put buffered data on the disk first:
    // libtiff then reports a consequence ("Maximum TIFF file size exceeded" on a full disk), not
    // the cause.
    std::string writeError;

    // The first failure is kept because later ones tend to follow from it. errno must have been
    // cleared before the file call: a nonzero value adds the system's reason in brackets, and zero
    // leaves the plain text.
    void NoteWriteFailure() {
        if (!writeError.empty()) return;
        writeError = std::string(kWriteFailed) + (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
    }
};

// Stores the message in the STiffStream registered as user data. Text beyond 511 characters is cut
// off. Returning 1 tells libtiff that the message is dealt with, so it does not go on to the
// global handler.
int KeepError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    static_cast<STiffStream*>(user)->error = module && *module ? std::string(module) + ": " + text : text;
    return 1;
}

// Swallows the warning; the nonzero result keeps it from the global handler as well.
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Hands back the count actually read, which libtiff compares with what it asked for to notice the
// end of the file.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    return static_cast<tmsize_t>(static_cast<STiffStream*>(handle)->file->Read(buffer, static_cast<size_t>(size)));
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* stream = static_cast<STiffStream*>(handle);
    // Cleared so that NoteWriteFailure cannot quote an error left over from some earlier call.
    errno = 0;
    size_t written = 0;
    try {
        written = stream->file->Write(buffer, static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;  // a file in memory that cannot grow; no exception may pass through libtiff
    }
    // A short count is a failure even when some bytes went out, as on a disk that fills up midway.
    if (written < static_cast<size_t>(size)) stream->NoteWriteFailure();
    return static_cast<tmsize_t>(written);
}

toff_t SeekProc(thandle_t handle, toff_t offset, int origin) {
    auto* stream = static_cast<STiffStream*>(handle);
    errno = 0;
    if (!stream->file->Seek(static_cast<int64_t>(offset), origin)) {
        if (stream->writing) stream->NoteWriteFailure();
        // libtiff expects the new position as the result and takes all bits set as the sign of
        // failure.
        return static_cast<toff_t>(-1);
    }
    return static_cast<toff_t>(stream->file->Tell());
}

// The file belongs to the caller, so closing the TIFF leaves it open. WritePages relies on this to
// flush the file afterwards, and EncodeStrips to take the bytes out of its memory file.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) { return static_cast<toff_t>(static_cast<STiffStream*>(handle)->file->Size()); }

// Zero says that the file cannot be mapped, so libtiff gets its data through ReadProc and
// UnmapProc has nothing to release.
int MapProc(thandle_t, void**, toff_t*) { return 0; }

void UnmapProc(thandle_t, void*, toff_t) {}

// An open TIFF on a kit file; closes on destruction.
class CTiffHandle {
public:
    // Opening may fail, which shows only as a null Get(); the callers test it and ask Error() for
    // the reason. In the mode "rm" the m switches off libtiff's memory mapping.
    CTiffHandle(CKitFile& file, const char* mode) {
        // Messages that bypass the per-file handlers would go to stderr.
        static std::once_flag silenced;
        std::call_once(silenced, [] {
            TIFFSetErrorHandler(nullptr);
            TIFFSetWarningHandler(nullptr);
        });
        m_stream.file = &file;
        m_stream.writing = mode[0] == 'w';
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        // The cap makes libtiff refuse a huge buffer asked for by a damaged tag instead of trying
        // to allocate it.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, LargestAllocation());
        TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &m_stream);
        TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, &m_stream);
        m_tiff = TIFFClientOpenExt("picture", mode, &m_stream, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                   MapProc, UnmapProc, options);
        // The options matter only during the open call; libtiff has taken over their contents by
        // then, so they can be freed even when opening failed.
        TIFFOpenOptionsFree(options);
    }
    ~CTiffHandle() { Close(); }
    // libtiff keeps the address of m_stream, and the destructor closes m_tiff. A copy would close
    // the same TIFF twice and leave libtiff pointing into the other object.
    CTiffHandle(const CTiffHandle&) = delete;
    CTiffHandle& operator=(const CTiffHandle&) = delete;

    TIFF* Get() const { return m_tiff; }
    const std::string& WriteError() const { return m_stream.writeError; }
    int64_t FileSize() const { return m_stream.file->Size(); }
    // May be called again without effect. When writing, closing still puts out buffered data, so a
    // write can fail here; m_stream outlives the TIFF, and WriteError() and Error() are worth
    // asking afterwards.
    void Close() {
        if (m_tiff) TIFFClose(m_tiff);
        m_tiff = nullptr;
    }
    // Why the file could not be written, else the last message libtiff gave, else the fallback.
    std::string Error(const char* fallback) const {
        if (!m_stream.writeError.empty()) return m_stream.writeError;
        return m_stream.error.empty() ? fallback : m_stream.error;
    }

private:
    STiffStream m_stream;
    TIFF* m_tiff = nullptr;
};

// ---- reading one page

enum class KTiffKind { Bilevel, Grey, Palette, Rgb, Cmyk };

// Layout of the current page as its tags give it. The initial values stand for tags that are
// absent and are replaced by ReadLayout.
struct STiffPage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t inkSet = INKSET_CMYK;
    bool alpha = false;
    // The colours were stored multiplied by alpha, so ConvertSamples divides them again.
    bool premultiplied = false;
};

// Reads the one page the handle stands on. ReadLayout gathers the tags, NativeKind picks the
// route, and then either ReadNative converts row by row or ReadThroughRgba lets libtiff do the
// whole page. ReadFacts shares the first two steps with Read, so both judge a page alike.
class CTiffPageReader {
public:
    CTiffPageReader(const CTiffHandle& handle, CPicture& picture)
        : m_handle(handle), m_tiff(handle.Get()), m_picture(picture) {}

    // On failure returns false with a last-error text in the picture.
    bool Read() {
        if (!ReadLayout()) return false;
        KTiffKind kind;
        const bool ok = NativeKind(kind) ? ReadNative(kind) : ReadThroughRgba();
        if (!ok) return false;
        ReadResolution();
        ReadMetadata();
        return true;
    }

    // The facts of the page from its tags alone, for the layouts read sample by sample; kDecodeNeeded
    // for the others (and a palette page without its map, whose decode says why it fails).
    KHeaderFacts ReadFacts(SPictureFacts& facts) {
        if (!ReadLayout()) return KHeaderFacts::kFailed;
        KTiffKind kind;
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!NativeKind(kind) ||
            (kind == KTiffKind::Palette && !TIFFGetField(m_tiff, TIFFTAG_COLORMAP, &red, &green, &blue)))
            return KHeaderFacts::kDecodeNeeded;
        // Goes through the picture so that the resolution passes the same range checks as in a
        // full read, and is copied into the facts below.
        ReadResolution();
        ReadMetadata();
        // Read turns the finished picture, so the facts must swap the sides too: a page stored as
        // 300 by 200 with a quarter turn is reported as 200 by 300.
        const bool quarterTurn = TurnsAQuarter(m_page.orientation);
        facts.width = quarterTurn ? m_page.height : m_page.width;
        facts.height = quarterTurn ? m_page.width : m_page.height;
        facts.bpp = NativeBpp(kind);
        facts.alpha = NativeAlpha(kind);
        facts.xdpi = m_picture.GetXDPI();
        facts.ydpi = m_picture.GetYDPI();
        SetMetadataFacts(m_picture.GetMetadata(), facts);
        return KHeaderFacts::kRead;
    }

private:
    // Only width and height are indispensable; the other tags fall back to defaults. The sample
    // count is bounded here because the row size and the index arithmetic in Sample are built on
    // it.
    bool ReadLayout() {
        if (!TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &m_page.width) ||
            !TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &m_page.height) || !m_page.width || !m_page.height) {
            m_picture.SetLastError("The TIFF page has no size");
            return false;
        }
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_BITSPERSAMPLE, &m_page.bits);
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &m_page.samples);
        if (m_page.samples == 0 || m_page.samples > kMaxSamples) {
            m_picture.SetLastError("The TIFF page has " + std::to_string(m_page.samples) + " samples per pixel");
            return false;
        }
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_PLANARCONFIG, &m_page.planar);
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_COMPRESSION, &m_page.compression);
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ORIENTATION, &m_page.orientation);
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_SAMPLEFORMAT, &m_page.sampleFormat);
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_INKSET, &m_page.inkSet);
        // Without the tag the colour model is guessed from the sample count: three or more are
        // taken as RGB, fewer as grey with black at 0.
        if (!TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &m_page.photometric))
            m_page.photometric = m_page.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        uint16_t extraCount = 0;
        uint16_t* extraTypes = nullptr;
        // Only the first extra sample is looked at, the one stored right after the colours.
        // extraTypes points into libtiff's own memory and is not freed here.
        if (TIFFGetField(m_tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 && extraTypes) {
            m_page.alpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
            m_page.premultiplied = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        }
        // Let libjpeg turn YCbCr into RGB so that JPEG pages read like plain RGB.
        if (m_page.compression == COMPRESSION_JPEG && m_page.photometric == PHOTOMETRIC_YCBCR &&
            TIFFSetField(m_tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
            m_page.photometric = PHOTOMETRIC_RGB;
        return true;
    }

    // Returns false so that callers can return its result directly. The fallback text shows only
    // when neither the file nor libtiff left a message.
    bool Fail(const char* fallback) {
        m_picture.SetLastError("Cannot read the TIFF file: " + m_handle.Error(fallback));
        return false;
    }

    // Samples the RGBA conversion does not take, brought to 8 bits here: 12 and 32 bits, and floats.
    bool WideSamples() const {
        const STiffPage& p = m_page;
        return (p.sampleFormat == SAMPLEFORMAT_UINT && (p.bits == 12 || p.bits == 32)) ||
               (p.sampleFormat == SAMPLEFORMAT_IEEEFP && p.bits == 32);
    }

    // The layouts read sample by sample; the rest go through the RGBA conversion.
    bool NativeKind(KTiffKind& kind) const {
        // A true result promises that ConvertRow can handle the page. On false, kind may be unset
        // or meaningless, so callers look at it only after true.
        const STiffPage& p = m_page;
        // Sample finds its data by pixel times samples, which needs the samples of a pixel side by
        // side. With a single sample, separate planes look no different, so those pages pass.
        if (p.compression == COMPRESSION_OJPEG || (p.planar != PLANARCONFIG_CONTIG && p.samples > 1)) return false;
        const bool sampleBytes = p.bits == 8 || p.bits == 16 || WideSamples();
        switch (p.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            // Samples of 2 or 4 bits are taken only when they stand alone, because they are
            // unpacked into m_indices with one entry a pixel.
            if (p.bits == 1 && p.samples == 1) kind = KTiffKind::Bilevel;
            else if ((p.samples == 1 && (p.bits == 2 || p.bits == 4 || sampleBytes)) || (p.samples >= 2 && sampleBytes))
                kind = KTiffKind::Grey;
            else return false;
            return true;
        case PHOTOMETRIC_PALETTE:
            kind = KTiffKind::Palette;
            return p.samples == 1 && (p.bits == 1 || p.bits == 2 || p.bits == 4 || p.bits == 8);
        case PHOTOMETRIC_RGB: kind = KTiffKind::Rgb; return p.samples >= 3 && sampleBytes;
        case PHOTOMETRIC_SEPARATED:
            // 8-bit inks go through the RGBA conversion, which has always read them.
            kind = KTiffKind::Cmyk;
            return p.inkSet == INKSET_CMYK && p.samples >= 4 && sampleBytes && p.bits != 8;
        default: return false;
        }
    }

    // Chooses the picture's depth for a native page. A 2-bit palette page gets 4 bits, into which
    // ConvertRow repacks it; 2-bit and 4-bit grey become 8.
    uint32_t NativeBpp(KTiffKind kind) const {
        return kind == KTiffKind::Rgb || kind == KTiffKind::Cmyk ? 24
               : kind == KTiffKind::Bilevel                      ? 1
               : kind == KTiffKind::Palette && m_page.bits < 8   ? (m_page.bits == 1 ? 1 : 4)
                                                                 : 8;
    }

    // The tag alone is not enough, as the sample has to be present: an RGB page needs at least 4
    // samples and a CMYK page 5, or Sample would read into the next pixel.
    bool NativeAlpha(KTiffKind kind) const {
        const uint16_t colourSamples = kind == KTiffKind::Rgb ? 3 : kind == KTiffKind::Cmyk ? 4 : 1;
        return m_page.alpha && m_page.samples > colourSamples;
    }

    // Create comes first because palette, alpha and rows go into the picture, and m_kind and
    // m_withAlpha must be set before ReadRows, whose row conversion depends on them.
    bool ReadNative(KTiffKind kind) {
        if (!m_picture.Create(m_page.width, m_page.height, NativeBpp(kind), FORMAT_TIF)) return false;
        const bool withAlpha = NativeAlpha(kind);
        if (withAlpha) m_picture.AlphaCreate();
        if (kind == KTiffKind::Palette && !ReadColourMap()) return false;
        if (kind == KTiffKind::Bilevel || kind == KTiffKind::Grey) SetGreyPalette(kind);
        m_kind = kind;
        m_withAlpha = withAlpha;
        // One byte a pixel, the scratch row for unpacked samples of fewer than 8 bits.
        m_indices.resize(m_page.width);
        if (!ReadRows()) {
            // Asked first, since a cancelled read also comes back as false from ReadRows and would
            // otherwise be reported as damage.
            if (m_picture.IsCancelRequested()) return Cancelled(m_picture);
            if (m_unreadable.empty()) return Fail("the data is damaged");
            m_picture.SetLastError("Cannot read the TIFF file: " + m_unreadable);
            return false;
        }
        // Rows are stored just as the file orders them; flips and turns are applied once, to the
        // complete picture.
        return ApplyOrientation(m_picture, m_page.orientation);
    }

    bool ReadColourMap() {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(m_tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) {
            m_picture.SetLastError("The TIFF palette page has no colour map");
            return false;
        }
        // A 4-bit page has 16 map entries and an 8-bit page 256.
        const uint32_t count = 1u << m_page.bits;
        // Some writers store 8-bit values in the 16-bit map.
        bool eightBit = true;
        // One value of 256 or more in any channel is enough to show a true 16-bit map. Then 65535
        // >> 8 gives 255, while an 8-bit map is used unshifted.
        for (uint32_t i = 0; i < count && eightBit; ++i) eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
        const int shift = eightBit ? 0 : 8;
        for (uint32_t i = 0; i < count; ++i)
            m_picture.SetPaletteColor(static_cast<uint8_t>(i), RGBQUAD{static_cast<uint8_t>(blue[i] >> shift),
                                                                       static_cast<uint8_t>(green[i] >> shift),
                                                                       static_cast<uint8_t>(red[i] >> shift), 0});
        return true;
    }

    void SetGreyPalette(KTiffKind kind) {
        m_picture.SetGrayPalette();
        // For one bit a pixel the two palette colours are swapped and the bits copied untouched.
        // Deeper pages with white at 0 are inverted sample by sample in ConvertSamples instead.
        if (kind == KTiffKind::Bilevel && m_page.photometric == PHOTOMETRIC_MINISWHITE) {
            m_picture.SetPaletteColor(0, RGBQUAD{255, 255, 255, 0});
            m_picture.SetPaletteColor(1, RGBQUAD{0, 0, 0, 0});
        }
    }

    // Rows top-down from strips or tiles, each handed to ConvertRow.
    bool ReadRows() {
        const tmsize_t scanline = TIFFScanlineSize(m_tiff);
        // The converters read this many bytes from a row, so a shorter scanline is refused. Ten
        // pixels of three 12-bit samples need 360 bits, or 45 bytes.
        const uint64_t expected = (uint64_t{m_page.width} * m_page.samples * m_page.bits + 7) / 8;
        if (scanline <= 0 || static_cast<uint64_t>(scanline) < expected) return false;
        m_scanline.resize(static_cast<size_t>(scanline));
        if (TIFFIsTiled(m_tiff)) return ReadTiledRows(static_cast<size_t>(scanline));
        for (uint32_t row = 0; row < m_page.height; ++row) {
            // False means that the read is to stop; ReadNative then checks the cancel flag to
            // choose the message.
            if (!ReportRows(m_picture, row, m_page.height)) return false;
            if (TIFFReadScanline(m_tiff, m_scanline.data(), row, 0) < 0)
                return row > 0 || Unreadable(row, 0);  // keep what was read
            ConvertRow(m_scanline.data(), row);
        }
        return true;
    }

    // Names the strip or tile holding a row that cannot be read, in the file's terms (libtiff's
    // message counts rows from a position before the first); always false.
    bool Unreadable(uint32_t row, uint32_t column) {
        const bool tiled = TIFFIsTiled(m_tiff);
        const uint32_t block = tiled ? TIFFComputeTile(m_tiff, column, row, 0, 0) : TIFFComputeStrip(m_tiff, row, 0);
        const uint32_t blocks = tiled ? TIFFNumberOfTiles(m_tiff) : TIFFNumberOfStrips(m_tiff);
        // The block's place and length as the file's tables state them, which need not agree with
        // the real file size.
        const uint64_t offset = TIFFGetStrileOffset(m_tiff, block), bytes = TIFFGetStrileByteCount(m_tiff, block);
        const auto fileSize = static_cast<uint64_t>(std::max<int64_t>(m_handle.FileSize(), 0));
        m_unreadable = std::string(tiled ? "tile " : "strip ") + std::to_string(block + 1) + " of " +
                       std::to_string(blocks) + " (from row " + std::to_string(row + 1) + ")";
        // Compared by subtraction, so that a huge offset plus length cannot wrap round and seem to
        // fit. In a file of 1000 bytes, a strip of 200 at 900 fails because only 100 are left.
        if (offset > fileSize || bytes > fileSize - offset)
            m_unreadable += " lies past the end of the file: it takes bytes " + std::to_string(offset) + " to " +
                            std::to_string(offset + bytes) + " of a file of " + std::to_string(fileSize);
        else m_unreadable += " is damaged";
        return false;
    }

    // Joins one row of tiles into m_band, a block of full-width scanlines, then converts that band
    // like ordinary rows. This way ConvertRow never has to know about tiles.
    bool ReadTiledRows(size_t scanline) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(m_tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(m_tiff, TIFFTAG_TILELENGTH, &tileHeight);
        const tmsize_t tileSize = TIFFTileSize(m_tiff);
        const uint64_t pixelBits = uint64_t{m_page.samples} * m_page.bits;
        // Each tile must start on a whole byte of the scanline, as the parts are joined by memcpy.
        // A 16-pixel tile of 1-bit samples takes 2 bytes a row and passes.
        if (!tileWidth || !tileHeight || tileSize <= 0 || (tileWidth * pixelBits) % 8) return false;
        const size_t tileRowBytes = static_cast<size_t>(tileWidth * pixelBits / 8);
        // A tile may be taller than the page, so a page of 100 rows with tiles of 256 needs a band
        // of only 100.
        const uint32_t bandRows = std::min(tileHeight, m_page.height);
        m_tile.resize(static_cast<size_t>(tileSize));
        m_band.resize(scanline * bandRows);
        for (uint32_t top = 0; top < m_page.height; top += tileHeight) {
            if (!ReportRows(m_picture, top, m_page.height)) return false;
            // The last band may be cut: 600 rows in tiles of 256 give bands of 256, 256 and 88.
            const uint32_t rows = std::min(tileHeight, m_page.height - top);
            for (uint32_t left = 0; left < m_page.width; left += tileWidth) {
                // Trouble in the first band fails the page and names the tile. Later it ends the
                // read with success, and the band in progress is dropped because its rows are
                // converted only once its tiles are complete.
                if (TIFFReadTile(m_tiff, m_tile.data(), left, top, 0, 0) < 0) return top > 0 || Unreadable(top, left);
                const size_t offset = static_cast<size_t>(left * pixelBits / 8);
                // Tiles on the right edge are padded beyond the page. At 300 RGB pixels of 8 bits
                // a scanline has 900 bytes; the second 256-pixel tile starts at 768 and supplies
                // only 132 of its 768 bytes a row.
                const size_t bytes = std::min(tileRowBytes, scanline - offset);
                for (uint32_t r = 0; r < rows; ++r)
                    std::memcpy(&m_band[scanline * r + offset], &m_tile[tileRowBytes * r], bytes);
            }
            for (uint32_t r = 0; r < rows; ++r) ConvertRow(&m_band[scanline * r], top + r);
        }
        return true;
    }

    void ConvertRow(const uint8_t* source, uint32_t row) {
        // The file counts rows from the top and the picture from the bottom, so file row 0 becomes
        // picture row height - 1.
        const uint32_t y = m_page.height - 1 - row;
        uint8_t* target = m_picture.GetBits(y);
        const uint32_t width = m_page.width;
        switch (m_kind) {
        case KTiffKind::Bilevel: std::memcpy(target, source, (width + 7) / 8); return;
        case KTiffKind::Palette:
            // The picture was created with 4 bits for this case, so the indices are spread to
            // bytes and packed again; the other depths have the same packing on both sides and are
            // copied.
            if (m_page.bits == 2) {
                UnpackIndices(source, 2, width, m_indices.data());
                PackIndices(m_indices.data(), width, 4, target);
            } else {
                std::memcpy(target, source, (size_t{width} * m_page.bits + 7) / 8);
            }
            return;
        case KTiffKind::Grey: ConvertSamples(source, target, y, 1); return;
        case KTiffKind::Rgb: ConvertSamples(source, target, y, 3); return;
        case KTiffKind::Cmyk: ConvertInks(source, target, y); return;
        }
    }

    // Sample s of pixel x at 8 bits. Samples below 8 bits come unpacked in m_indices.
    uint8_t Sample(const uint8_t* source, uint32_t x, uint32_t s) const {
        const size_t index = size_t{x} * m_page.samples + s;
        switch (m_page.bits) {
        case 8: return source[index];
        case 12: {
            // Two samples in three bytes, high bits first.
            const uint8_t* pair = source + index / 2 * 3;
            // The bytes AB CD EF hold the samples ABC and DEF: an even index joins the first byte
            // with the high half of the second, an odd one the low half of the second with the
            // third.
            return ScaleSample(index % 2 ? (pair[1] & 0x0Fu) << 8 | pair[2] : uint32_t{pair[0]} << 4 | pair[1] >> 4,
                               12);
        }
        // No byte swapping is needed here, since libtiff delivers 16-bit samples in the machine's
        // own order.
        case 16: return ScaleSample(reinterpret_cast<const uint16_t*>(source)[index], 16);
        case 32: {
            // Widened to 64 bits because the product with 255 overflows 32. Half the divisor is
            // added for rounding, so the full value 0xFFFFFFFF gives 255.
            if (m_page.sampleFormat != SAMPLEFORMAT_IEEEFP)
                return static_cast<uint8_t>(
                    (uint64_t{reinterpret_cast<const uint32_t*>(source)[index]} * 255 + 0x7FFFFFFFu) / 0xFFFFFFFFu);
            float level;
            std::memcpy(&level, source + index * 4, sizeof level);
            // Floating-point pictures run from 0 to 1; anything outside (or not a number) is clipped.
            const float clipped = level > 0 ? std::min(level, 1.0f) : 0.0f;
            // Rounds to the nearest level: 0.5 becomes 127.5 and so 128.
            return static_cast<uint8_t>(std::lround(clipped * 255));
        }
        // Fewer than 8 bits: NativeKind admits just one sample a pixel here, so s plays no part.
        default: return m_indices[x];
        }
    }

    // Cyan, magenta, yellow and black inks to RGB, the first extra sample to alpha.
    void ConvertInks(const uint8_t* source, uint8_t* target, uint32_t y) {
        uint8_t* alpha = m_withAlpha ? m_picture.AlphaGetPointer(0, y) : nullptr;
        for (uint32_t x = 0; x < m_page.width; ++x, target += 3) {
            // What the black ink leaves of the light; it scales the three colours below. With
            // black at 55 and cyan at 55, red becomes 200 * 200 / 255 = 156, and full black gives
            // 0 whatever the colours.
            const uint32_t paper = 255u - Sample(source, x, 3);
            for (uint32_t c = 0; c < 3; ++c)
                target[2 - c] = static_cast<uint8_t>(paper * (255u - Sample(source, x, c)) / 255);  // RGB to BGR
            if (alpha) alpha[x] = Sample(source, x, 4);
        }
    }

    // Grey or RGB samples of 2 to 32 bits to 8-bit pixels, the first extra sample to alpha.
    void ConvertSamples(const uint8_t* source, uint8_t* target, uint32_t y, uint32_t colours) {
        const uint32_t width = m_page.width, samples = m_page.samples;
        const bool invert = m_page.photometric == PHOTOMETRIC_MINISWHITE;
        uint8_t* alpha = m_withAlpha ? m_picture.AlphaGetPointer(0, y) : nullptr;
        // Premultiplied colours need no test in this condition, since without an alpha channel
        // there is nothing to divide by.
        if (m_page.bits == 8 && !alpha && !invert) {
            // The common cases, kept to plain copies.
            if (colours == 1) {
                // Steps over extra samples that are not used as alpha.
                for (uint32_t x = 0; x < width; ++x) target[x] = source[size_t{x} * samples];
                return;
            }
            for (uint32_t x = 0; x < width; ++x, source += samples, target += 3) {
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
            }
            return;
        }
        // Prepares the whole row before the pixel loop: Sample then merely picks the scaled byte
        // from m_indices.
        if (m_page.bits < 8) {
            UnpackIndices(source, m_page.bits, width, m_indices.data());
            for (uint32_t x = 0; x < width; ++x) m_indices[x] = ScaleSample(m_indices[x], m_page.bits);
        }
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t a = alpha ? Sample(source, x, colours) : 255;
            for (uint32_t c = 0; c < colours; ++c) {
                uint8_t level = Sample(source, x, c);
                if (invert) level = static_cast<uint8_t>(255 - level);
                // Undoes the multiplication by alpha: 64 at alpha 128 gives 64 * 255 / 128 = 127.
                // The cap catches colours brighter than their alpha allows, and fully transparent
                // pixels are left alone to avoid dividing by zero.
                if (m_page.premultiplied && a) level = static_cast<uint8_t>(std::min(255, level * 255 / a));
                target[size_t{x} * colours + colours - 1 - c] = level;  // RGB to BGR
            }
            if (alpha) alpha[x] = a;
        }
    }

    // Lets libtiff convert the complete page into 32-bit pixels in memory, then copies them into a
    // 24-bit picture. It costs 4 bytes a pixel on top of the picture itself.
    bool ReadThroughRgba() {
        char message[1024] = {};
        // On refusal libtiff writes its reason into message, which becomes part of the error text.
        if (!TIFFRGBAImageOK(m_tiff, message)) {
            m_picture.SetLastError(std::string("Unsupported TIFF page: ") + message);
            return false;
        }
        const uint32_t width = m_page.width, height = m_page.height;
        if (!m_picture.Create(width, height, 24, FORMAT_TIF)) return false;
        std::vector<uint32_t> raster(size_t{width} * height);
        // Bottom-left origin gives the picture's own row order; stopping at errors is off so that
        // damaged data still shows what can be read.
        if (!TIFFReadRGBAImageOriented(m_tiff, width, height, raster.data(), ORIENTATION_BOTLEFT, 0))
            return Fail("the data is damaged");
        if (m_page.alpha) m_picture.AlphaCreate();
        for (uint32_t y = 0; y < height; ++y) {
            const uint32_t* source = &raster[size_t{y} * width];
            uint8_t* target = m_picture.GetBits(y);
            uint8_t* alpha = m_picture.AlphaGetPointer(0, y);
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t pixel = source[x];
                const uint32_t a = TIFFGetA(pixel);
                const uint32_t channels[3] = {TIFFGetB(pixel), TIFFGetG(pixel), TIFFGetR(pixel)};
                // libtiff's conversion returns colours multiplied by alpha, so they are divided
                // again: 100 at alpha 200 gives 127. When no alpha is kept, the colours are taken
                // as delivered.
                for (int c = 0; c < 3; ++c)
                    target[3 * x + c] =
                        static_cast<uint8_t>(alpha && a ? std::min<uint32_t>(255, channels[c] * 255 / a) : channels[c]);
                if (alpha) alpha[x] = static_cast<uint8_t>(a);
            }
        }
        return true;
    }

    void ReadMetadata() {
        SPictureMetadata metadata;
        metadata.exif = ReadTiffExif(m_tiff);
        uint32_t size = 0;
        const uint8_t* data = nullptr;
        // The bytes stay libtiff's property, so they are copied into the metadata before the
        // handle moves on.
        if (TIFFGetField(m_tiff, TIFFTAG_ICCPROFILE, &size, &data) && data) metadata.icc.assign(data, data + size);
        // Reset so that nothing from the profile query can be mistaken for the XMP packet.
        size = 0;
        data = nullptr;
        if (TIFFGetField(m_tiff, TIFFTAG_XMLPACKET, &size, &data) && data)
            metadata.xmp.assign(reinterpret_cast<const char*>(data), size);
        m_picture.SetMetadata(std::move(metadata));
    }

    // Leaves the picture's resolution untouched unless both directions are given in a real unit
    // and lie in a sensible range.
    void ReadResolution() {
        float x = 0, y = 0;
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(m_tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        // Without a unit the two numbers describe only the shape of a pixel, so they cannot be
        // turned into dots per inch.
        if (unit == RESUNIT_NONE || !TIFFGetField(m_tiff, TIFFTAG_XRESOLUTION, &x) ||
            !TIFFGetField(m_tiff, TIFFTAG_YRESOLUTION, &y))
            return;
        // Dots per centimetre are multiplied up to dots per inch: 100 becomes 254.
        const double scale = unit == RESUNIT_CENTIMETER ? kCentimetresPerInch : 1.0;
        // Written as a negated condition so that a value that is not a number is refused as well;
        // the upper bound keeps lround within its range.
        if (!(x > 0 && y > 0 && x * scale < 1e6 && y * scale < 1e6)) return;
        m_picture.SetXDPI(std::lround(x * scale));
        m_picture.SetYDPI(std::lround(y * scale));
    }

    // Held by reference for its error texts and file size, so the handle has to outlive the
    // reader.
    const CTiffHandle& m_handle;
    TIFF* m_tiff;
    CPicture& m_picture;
    STiffPage m_page;
    KTiffKind m_kind = KTiffKind::Rgb;
    bool m_withAlpha = false;
    std::vector<uint8_t> m_scanline;
    std::vector<uint8_t> m_tile;
    std::vector<uint8_t> m_band;
    std::vector<uint8_t> m_indices;
    std::string m_unreadable;  // why the first rows could not be read
};

// ---- writing one page

enum class KTiffLayout { Bilevel, Grey, Palette, Rgb };

// The fields that decide how a page's strips are encoded.
struct STiffEncoding {
    uint32_t width = 0;
    uint16_t bits = 8;
    uint16_t samples = 3;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t predictor = PREDICTOR_NONE;
    bool alpha = false;
};

// Shared by the real page and the in-memory TIFFs of EncodeStrips, because strips compressed under
// other fields would not match the page's tags. Only the height differs between the two uses.
bool SetEncodingFields(TIFF* tiff, const STiffEncoding& encoding, uint32_t height) {
    const bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, encoding.width) &&
                    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height) &&
                    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, encoding.bits) &&
                    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, encoding.samples) &&
                    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                    TIFFSetField(tiff, TIFFTAG_COMPRESSION, encoding.compression) &&
                    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, encoding.photometric);
    if (!ok) return false;
    if (encoding.alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        // Marks the fourth sample as alpha with unmultiplied colours, which is how FillRow
        // supplies them.
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // The predictor tag belongs to the LZW and deflate codecs, so libtiff knows it only after the
    // compression has been set above.
    return encoding.predictor == PREDICTOR_NONE || TIFFSetField(tiff, TIFFTAG_PREDICTOR, encoding.predictor);
}

// Scratch for turning rows of the picture into rows of the file, one per thread.
struct SRowScratch {
    explicit SRowScratch(uint32_t width) : indices(width), bgr(size_t{width} * 3), alpha(width) {}
    std::vector<uint8_t> indices;
    std::vector<uint8_t> bgr;
    std::vector<uint8_t> alpha;
};

// Writes one picture as the handle's next page. The layout is settled first, since compression,
// tags and row format all follow from it. WriteFields stores the tags and keeps them in
// m_encoding, from which the worker threads rebuild the same settings.
class CTiffPageWriter {
public:
    // The picture is only read; its progress and cancel flags serve the rows.
    CTiffPageWriter(TIFF* tiff, CPicture& picture) : m_tiff(tiff), m_picture(picture) {}

    bool Write(uint16_t page, uint16_t pageCount) {
        ChooseLayout();
        if (!WriteFields(page, pageCount)) return false;
        // The tags have to be complete by now, for libtiff fixes the layout of the page once pixel
        // data arrives.
        const bool written = CompressesStripsApart() ? WriteStrips() : WriteScanlines();
        // Writing the directory finishes the page and leaves the handle ready for the next one.
        // The Exif directories follow once the page itself is in the file.
        return written && TIFFWriteDirectory(m_tiff) && m_exif.WriteDirectories(m_tiff, page);
    }

    // Why the page could not be written, when that is not libtiff's message on the file.
    const std::string& Failure() const { return m_failure; }

private:
    void ChooseLayout() {
        const RGBQUAD* palette = m_picture.GetPalette();
        // Alpha may come from a channel or, up to 8 bits, from the palette's own entries.
        m_alpha = m_picture.AlphaIsValid() || (m_picture.GetBpp() <= 8 && m_picture.AlphaPaletteIsEnabled());
        // A palette page has no alpha in this writer, so a palette picture with alpha is expanded
        // to RGB plus alpha.
        if (m_picture.GetBpp() > 8 || m_alpha) m_layout = KTiffLayout::Rgb;
        else if (m_picture.GetBpp() == 1 && (palette[0] == RGBQUAD{} || palette[0] == RGBQUAD{255, 255, 255, 0}) &&
                 palette[1] == (palette[0] == RGBQUAD{} ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{}))
            m_layout = KTiffLayout::Bilevel;
        else if (HasGreyRamp(m_picture)) m_layout = KTiffLayout::Grey;
        else m_layout = KTiffLayout::Palette;
    }

    uint16_t ChooseCompression() const {
        const bool bilevel = m_layout == KTiffLayout::Bilevel;
        // JPEG takes 8-bit samples without alpha here, so palette, bilevel and low-depth grey
        // pages are excluded.
        const bool jpegable =
            !m_alpha && (m_layout == KTiffLayout::Rgb || (m_layout == KTiffLayout::Grey && m_picture.GetBpp() == 8));
        const uint32_t option = m_picture.GetCodecOption();
        // Stays in force when the option is unknown or does not suit the layout: asking for JPEG
        // on a palette page yields LZW, and a fax coding on a colour page does too.
        uint16_t chosen = bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
        switch (option) {
        case COMPRESSION_NONE:
        case COMPRESSION_LZW:
        case COMPRESSION_PACKBITS:
        case COMPRESSION_ADOBE_DEFLATE: chosen = static_cast<uint16_t>(option); break;
        case COMPRESSION_DEFLATE: chosen = COMPRESSION_ADOBE_DEFLATE; break;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4:
            if (bilevel) chosen = static_cast<uint16_t>(option);
            break;
        case COMPRESSION_JPEG:
            if (jpegable) chosen = COMPRESSION_JPEG;
            break;
        default: break;
        }
        // libtiff can be built without some of its codecs; the page is then stored uncompressed
        // instead of failing.
        return TIFFIsCODECConfigured(chosen) ? chosen : COMPRESSION_NONE;
    }

    void WriteMetadata() {
        const SPictureMetadata& metadata = m_picture.GetMetadata();
        const bool grey = m_layout == KTiffLayout::Bilevel || m_layout == KTiffLayout::Grey;
        // The profile is left out when it does not suit the page's colours, grey or otherwise.
        if (IccProfileFits(metadata.icc, grey))
            TIFFSetField(m_tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(metadata.icc.size()), metadata.icc.data());
        if (!metadata.xmp.empty())
            TIFFSetField(m_tiff, TIFFTAG_XMLPACKET, static_cast<uint32_t>(metadata.xmp.size()), metadata.xmp.data());
        if (!metadata.exif.empty())
            m_exif = CTiffExifWriter(ExifForWriting(metadata.exif, m_picture.GetWidth(), m_picture.GetHeight()));
        // Called even when the picture brings no Exif data, in which case m_exif is still in its
        // default state.
        m_exif.SetPageFields(m_tiff);
    }

    // Sets the tags in dependency order: the layout and compression first, then the codec's own
    // settings, and the strip size last. It also fills m_encoding, which FillRow and EncodeStrips
    // read later.
    bool WriteFields(uint16_t page, uint16_t pageCount) {
        const bool rgb = m_layout == KTiffLayout::Rgb;
        m_encoding.width = m_picture.GetWidth();
        // Pages other than RGB keep the picture's own depth, so FillRow can copy their rows
        // unchanged.
        m_encoding.bits = rgb ? 8 : static_cast<uint16_t>(m_picture.GetBpp());
        m_encoding.samples = rgb ? (m_alpha ? 4 : 3) : 1;
        m_encoding.alpha = m_alpha;
        m_encoding.compression = ChooseCompression();
        const uint16_t compression = m_encoding.compression;
        // Grey and bilevel pages take their direction from the first palette colour: black there
        // means that 0 is black, otherwise 0 is white. The pixel bits need no inverting.
        m_encoding.photometric = rgb                                      ? PHOTOMETRIC_RGB
                                 : m_layout == KTiffLayout::Palette       ? PHOTOMETRIC_PALETTE
                                 : m_picture.GetPalette()[0] == RGBQUAD{} ? PHOTOMETRIC_MINISBLACK
                                                                          : PHOTOMETRIC_MINISWHITE;
        // JPEG pages keep colour as YCbCr, which libjpeg converts to and from RGB.
        if (compression == COMPRESSION_JPEG && rgb) m_encoding.photometric = PHOTOMETRIC_YCBCR;
        // The predictor stores each sample as the difference from its left neighbour, so 100 101
        // 103 becomes 100 1 2, which packs better. Neighbouring palette indices have no such
        // relation, so they are left as they are.
        if ((compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) && m_encoding.bits == 8 &&
            m_layout != KTiffLayout::Palette)
            m_encoding.predictor = PREDICTOR_HORIZONTAL;

        if (!SetEncodingFields(m_tiff, m_encoding, m_picture.GetHeight()) ||
            !TIFFSetField(m_tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT))
            return false;
        if (compression == COMPRESSION_JPEG) {
            const int quality = EncodingQuality(m_picture.GetJpegQuality());
            TIFFSetField(m_tiff, TIFFTAG_JPEGQUALITY, quality);
            // Lets the encoder accept the RGB rows that FillRow makes, although the page is tagged
            // as YCbCr.
            if (m_encoding.photometric == PHOTOMETRIC_YCBCR)
                TIFFSetField(m_tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        if (m_layout == KTiffLayout::Palette) WriteColourMap();
        // Written only as a pair; with either value missing the page carries no resolution at all.
        if (m_picture.GetXDPI() > 0 && m_picture.GetYDPI() > 0) {
            TIFFSetField(m_tiff, TIFFTAG_XRESOLUTION, static_cast<float>(m_picture.GetXDPI()));
            TIFFSetField(m_tiff, TIFFTAG_YRESOLUTION, static_cast<float>(m_picture.GetYDPI()));
            TIFFSetField(m_tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        WriteMetadata();
        // Page numbers count from 0 beside the total. A single picture goes without these tags.
        if (pageCount > 1) {
            TIFFSetField(m_tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(m_tiff, TIFFTAG_PAGENUMBER, page, pageCount);
        }
        // Asked for only now, because libtiff derives the strip height from the row size and the
        // compression. The value is kept, since the strips made in memory must be cut at the same
        // rows.
        m_rowsPerStrip = TIFFDefaultStripSize(m_tiff, 0);
        return TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, m_rowsPerStrip) != 0;
    }

    void WriteColourMap() {
        const uint32_t count = m_picture.GetNumColors();
        std::vector<uint16_t> red(count), green(count), blue(count);
        for (uint32_t i = 0; i < count; ++i) {
            const RGBQUAD entry = m_picture.GetPaletteColor(static_cast<uint8_t>(i));
            // Multiplying by 257 spreads 8 bits over the full 16: 255 becomes 65535 and 128
            // becomes 32896. ReadColourMap gets the old value back by shifting right by 8.
            red[i] = static_cast<uint16_t>(entry.rgbRed * 257);
            green[i] = static_cast<uint16_t>(entry.rgbGreen * 257);
            blue[i] = static_cast<uint16_t>(entry.rgbBlue * 257);
        }
        TIFFSetField(m_tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }

    // LZW and deflate strips are streams of their own, compressed on all cores; the other
    // compressions go row by row.
    bool CompressesStripsApart() const {
        return m_encoding.compression == COMPRESSION_LZW || m_encoding.compression == COMPRESSION_ADOBE_DEFLATE;
    }

    // Used for the compressions that do not go through WriteStrips. Rows go out from the top, so
    // picture row height - 1 comes first.
    bool WriteScanlines() {
        const uint32_t height = m_picture.GetHeight();
        std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(m_tiff)));
        SRowScratch scratch(m_picture.GetWidth());
        for (uint32_t i = 0; i < height; ++i) {
            if (!ReportRows(m_picture, i, height)) return false;
            // The row is built in a scratch buffer: some encoders change the data they are given.
            FillRow(height - 1 - i, scratch, row.data());
            if (TIFFWriteScanline(m_tiff, row.data(), i, 0) < 0) return false;
        }
        return true;
    }

    // Bands of strips are compressed on several threads, each into memory, and their raw bytes are
    // then stored in strip order through the one real handle.
    bool WriteStrips() {
        const tmsize_t scanline = TIFFScanlineSize(m_tiff);
        if (scanline <= 0 || m_rowsPerStrip == 0) return false;
        const uint64_t stripBytes = static_cast<uint64_t>(scanline) * m_rowsPerStrip;
        // With strips of 6000 bytes a band takes 1048576 / 6000 = 174 of them. A strip larger than
        // the band size still makes a band of one.
        const auto stripsPerBand = static_cast<uint32_t>(std::max<uint64_t>(1, kStripBandBytes / stripBytes));
        const BandEncoder encode = [&](uint32_t first, uint32_t end, SEncodedBand& band, std::string& error) {
            return EncodeStrips(first, end, static_cast<size_t>(scanline), band, error);
        };
        // The only callback that touches m_tiff. Each piece is one finished strip, and strip
        // numbers continue from the band's first.
        const BandWriter write = [&](uint32_t first, uint32_t, const SEncodedBand& band, std::string&) {
            uint32_t strip = first;
            for (const SEncodedBand::SPiece& piece : band.pieces) {
                const auto size = static_cast<tmsize_t>(piece.size);
                // libtiff's signature asks for a pointer to non-const data, hence the cast. Any
                // result other than the full size is a failure, whose reason is then found in the
                // page's handle.
                if (TIFFWriteRawStrip(m_tiff, strip++, const_cast<uint8_t*>(band.bytes.data() + piece.offset), size) !=
                    size)
                    return false;
            }
            return true;
        };
        return EncodeBandsInOrder(TIFFNumberOfStrips(m_tiff), stripsPerBand, encode, write, m_picture, m_failure);
    }

    // Strips [first, end) compressed by libtiff into memory with the page's own encoding fields
    // and row by row, as they would be in the file: libtiff's deflate takes another encoder for a
    // whole strip at once, so only the same calls give the same bytes. Runs on any thread.
    bool EncodeStrips(uint32_t first, uint32_t end, size_t scanline, SEncodedBand& band, std::string& error) const {
        const uint32_t height = m_picture.GetHeight();
        const uint32_t top = first * m_rowsPerStrip;
        // The last band may end in a short strip, so the end is capped at the height. With 1000
        // rows, 30 a strip and strips 20 to 34, top is 600 and min(1000, 1020) - 600 leaves 400
        // rows. The 64-bit product avoids overflow.
        const auto rows = static_cast<uint32_t>(std::min<uint64_t>(height, uint64_t{end} * m_rowsPerStrip) - top);
        // Emptied first, or old bytes would go along into the memory file.
        band.bytes.clear();
        CMemoryFile memory(std::move(band.bytes));
        // Declared after memory, so on an early return the handle closes while the file it writes
        // to still exists.
        CTiffHandle handle(memory, "w");
        TIFF* tiff = handle.Get();
        if (!tiff || !SetEncodingFields(tiff, m_encoding, rows) ||
            !TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, m_rowsPerStrip)) {
            error = handle.Error("the strips cannot be compressed");
            return false;
        }
        std::vector<uint8_t> row(scanline);
        SRowScratch scratch(m_picture.GetWidth());
        for (uint32_t i = 0; i < rows; ++i) {
            // i counts within the band; adding top gives the row of the page, which is then turned
            // into the picture's bottom-up numbering.
            FillRow(height - 1 - (top + i), scratch, row.data());
            if (TIFFWriteScanline(tiff, row.data(), i, 0) < 0) {
                error = handle.Error("a strip cannot be compressed");
                return false;
            }
        }
        // Puts out the last strip, which libtiff still holds in its buffer; before this its offset
        // and byte count would not be final.
        if (!TIFFFlushData(tiff)) {
            error = handle.Error("a strip cannot be compressed");
            return false;
        }
        band.pieces.resize(end - first);
        // Notes where each strip lies in the memory file. Strip 0 here is strip first of the page.
        for (uint32_t strip = 0; strip < end - first; ++strip)
            band.pieces[strip] = {static_cast<size_t>(TIFFGetStrileOffset(tiff, strip)),
                                  static_cast<size_t>(TIFFGetStrileByteCount(tiff, strip))};
        handle.Close();  // appends a directory after the strips, which stay where they are
        // Taken only after closing, because until then libtiff may still write to the memory file.
        band.bytes = memory.TakeData();
        return true;
    }

    // Row y of the picture as the file stores it.
    void FillRow(uint32_t y, SRowScratch& scratch, uint8_t* out) const {
        const uint32_t width = m_picture.GetWidth();
        // Bits rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes.
        const size_t rowBytes = (size_t{width} * m_encoding.bits * m_encoding.samples + 7) / 8;
        if (m_layout != KTiffLayout::Rgb) {
            // Index, grey and bilevel rows have the same packing in the picture as in the file.
            // The smaller of the two sizes keeps the copy within the picture's row.
            std::memcpy(out, m_picture.GetBits(y), std::min<size_t>(rowBytes, m_picture.GetRowStride()));
            return;
        }
        const uint8_t* bgr = m_picture.GetBits(y);
        // Reached with a palette picture only when it has alpha, since ChooseLayout sends the
        // others to another layout.
        if (m_picture.GetBpp() <= 8) {
            PaletteRowToBgr(m_picture, y, scratch.bgr.data(), scratch.indices.data());
            bgr = scratch.bgr.data();
        }
        if (m_alpha) ReadAlphaRow(m_picture, y, scratch.alpha.data(), scratch.indices.data());
        // Writes 3 bytes a pixel, or 4 when an alpha row is passed, in agreement with the sample
        // count set in WriteFields.
        BgrToRgb(bgr, m_alpha ? scratch.alpha.data() : nullptr, width, out);
    }

    TIFF* m_tiff;
    CPicture& m_picture;
    KTiffLayout m_layout = KTiffLayout::Rgb;
    bool m_alpha = false;
    // Filled while the tags are set and used again after the page's directory is written, so it
    // has to live as long as the writer.
    CTiffExifWriter m_exif;
    STiffEncoding m_encoding;
    uint32_t m_rowsPerStrip = 0;
    std::string m_failure;
};

// ---- reading pages

// Opens a file for reading and counts its pages; false with the picture's error when it cannot.
bool OpenPages(const CTiffHandle& handle, CPicture& picture, long& pages) {
    if (!handle.Get()) {
        picture.SetLastError("Cannot read the TIFF file: " + handle.Error("not a TIFF file"));
        return false;
    }
    // Counting follows the chain of directories through the file but leaves the handle on its
    // first page.
    pages = TIFFNumberOfDirectories(handle.Get());
    return true;
}

// Frames count from 0 and the message from 1: asking for frame 5 of a 3-page file reports that
// there is no page 6.
bool CheckPage(CPicture& picture, long pages) {
    const long frame = picture.GetFrame();
    if (frame >= 0 && frame < pages) return true;
    picture.SetLastError("The TIFF file has no page " + std::to_string(frame + 1) + " (it has " +
                         std::to_string(pages) + ")");
    return false;
}

bool PageNotFound(const CTiffHandle& handle, CPicture& picture) {
    picture.SetLastError("Cannot read the TIFF file: " + handle.Error("the page cannot be found"));
    return false;
}

// Reads the page the handle is on.
bool ReadPage(const CTiffHandle& handle, CPicture& picture, long pages) {
    CTiffPageReader reader(handle, picture);
    if (!RunCodecStep(picture, [&] { return reader.Read(); })) return false;
    // Set once the page has been read successfully; a failed read leaves the frame count alone.
    picture.SetNumFrames(pages);
    return true;
}

// The pages in order through one handle, each found from the one before.
class CTiffPages final : public CFrameDecoder {
public:
    explicit CTiffPages(CKitFile& file) : m_file(file) {}

    // Keeps the handle between calls, so going forward reads just the directories in between: from
    // page 2 to page 5 takes three steps. A page before the current one means opening the file
    // anew, as the walk goes only forward.
    bool Decode(CPicture& picture) override {
        const long frame = picture.GetFrame();
        if (!m_handle || frame < m_current) {
            m_handle = std::make_unique<CTiffHandle>(m_file, "rm");
            m_current = 0;
            if (!OpenPages(*m_handle, picture, m_pages)) {
                m_handle.reset();
                return false;
            }
        }
        if (!CheckPage(picture, m_pages)) return false;
        for (; m_current < frame; ++m_current) {
            if (!TIFFReadDirectory(m_handle->Get())) {
                PageNotFound(*m_handle, picture);
                // After a failed step the handle's position cannot be relied on, so it is dropped
                // and the next call starts again from the first page.
                m_handle.reset();
                return false;
            }
        }
        return ReadPage(*m_handle, picture, m_pages);
    }

private:
    // Borrowed, so the file must stay open for as long as this decoder is used.
    CKitFile& m_file;
    std::unique_ptr<CTiffHandle> m_handle;
    long m_pages = 0;
    long m_current = 0;  // the page the handle is on
};

class CTiffCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_TIF; }
    const char* Name() const override { return "TIF"; }
    const char* FilterName() const override { return "TIF files"; }
    const char* Patterns() const override { return "*.tif;*.tiff"; }
    const char* MimeTypes() const override { return "image/tiff;"; }
    bool Recognise(const uint8_t* head, size_t size) const override {
        // II marks little-endian files and MM big-endian ones, and the number after it is stored
        // in that order. 42 stands for classic TIFF and 43 for BigTIFF with its 64-bit offsets.
        if (size < 4) return false;
        return (head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
               (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43));
    }

    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        CPicture picture;  // carries the reader's error text and the page's resolution and metadata
        // Stays at failed when the step ends before the reader has given its answer.
        KHeaderFacts result = KHeaderFacts::kFailed;
        if (!RunCodecStep(picture, [&] {
                CTiffHandle handle(file, "rm");
                if (!handle.Get()) {
                    picture.SetLastError("Cannot read the TIFF file: " + handle.Error("not a TIFF file"));
                    return false;
                }
                const long pages = TIFFNumberOfDirectories(handle.Get());
                CTiffPageReader reader(handle, picture);
                // A file in which no page is counted is passed on to a full decode.
                result = pages > 0 ? reader.ReadFacts(facts) : KHeaderFacts::kDecodeNeeded;
                facts.frames = pages;
                return result != KHeaderFacts::kFailed;
            }))
            error = picture.GetLastError();
        return result;
    }

    // Goes straight to the picture's frame through a handle of its own, which suits single pages;
    // DecodeInOrder serves a run of them. CheckPage comes first, so the cast to libtiff's page
    // number sees a value within range.
    bool Decode(CKitFile& file, CPicture& picture) const override {
        CTiffHandle handle(file, "rm");
        long pages = 0;
        if (!OpenPages(handle, picture, pages) || !CheckPage(picture, pages)) return false;
        if (!TIFFSetDirectory(handle.Get(), static_cast<tdir_t>(picture.GetFrame())))
            return PageNotFound(handle, picture);
        return ReadPage(handle, picture, pages);
    }

    std::unique_ptr<CFrameDecoder> DecodeInOrder(CKitFile& file) const override {
        return std::make_unique<CTiffPages>(file);
    }

    bool CanEncode() const override { return true; }
    bool HoldsSeveralPictures() const override { return true; }
    std::span<const SCompression> Compressions() const override { return kCompressions; }

    bool Encode(CKitFile& file, CPicture& picture) const override {
        // A single picture is treated as a list of one page, so both ways of encoding share
        // WritePages.
        const std::vector<CPicture*> page{&picture};
        CFrameList pages(page);
        return RunEncodeStep(picture, [&](std::string& error) { return WritePages(file, pages, error); });
    }

    bool EncodeFrames(CKitFile& file, CFrameSource& pages, bool, std::string& error) const override {
        return RunCodecStep(error, [&] { return WritePages(file, pages, error); });
    }

private:
    static bool WritePages(CKitFile& file, CFrameSource& pages, std::string& error) {
        // The page number tag holds 16-bit values, and the loop below counts in 16 bits too. The
        // check makes the narrowing of Count() lossless.
        if (pages.Count() > 0xFFFF) {
            error = "Too many pages for one TIFF file";
            return false;
        }
        CTiffHandle handle(file, "w");
        if (!handle.Get()) {
            error = "Cannot write the TIFF file: " + handle.Error("the file cannot be opened");
            return false;
        }
        const auto count = static_cast<uint16_t>(pages.Count());
        for (uint16_t page = 0; page < count; ++page) {
            CPicture* picture = NextFrameToWrite(pages, page, error);
            // NextFrameToWrite was given error to explain a missing picture, so nothing is added
            // here.
            if (!picture) return false;
            CTiffPageWriter writer(handle.Get(), *picture);
            if (!writer.Write(page, count)) {
                // Failure() holds the text from the strip threads. When it is empty the trouble
                // was with the real file, and its handle knows the cause.
                const std::string reason = writer.Failure().empty() ? handle.Error(kWriteFailed) : writer.Failure();
                error = picture->IsCancelRequested() ? kCancelled : "Cannot write the TIFF file: " + reason;
                return false;
            }
        }
        // Closing comes before the verdict because libtiff may still write then, and a full disk
        // can show up as late as this. The flush then pushes out what the file itself has
        // buffered.
        handle.Close();
        if (!handle.WriteError().empty() || !file.Flush()) {
            error = "Cannot write the TIFF file: " + handle.Error(kWriteFailed);
            return false;
        }
        return true;
    }
};

}  // namespace

const CCodec& TiffCodec() {
    // Created on the first call and shared by later ones. The codec has no data members, so one
    // object can serve several users.
    static const CTiffCodec codec;
    return codec;
}
