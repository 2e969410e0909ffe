// BMP files and the device-independent bitmaps inside them, inside icons and in memory blocks.
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/codecs/codec.h"
#include "kit/codecs/codec_support.h"
#include "kit/codecs/dib.h"
#include "kit/op_support.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kOs2HeaderSize = 64;  // OS/2 2.x: compression 3 and 4 mean other things there
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kLargestHeaderSize = 124;
constexpr uint32_t kSrgbColourSpace = 0x73524742;  // "sRGB"

enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// ReadHeader copies as many bytes as the header claims into a buffer of kLargestHeaderSize, so a
// size added here must not exceed that constant. Recognise also relies on the list to tell bitmaps
// from other data starting with BM.
bool IsKnownHeaderSize(uint32_t size) {
    switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: return true;
    default: return false;
    }
}

// Stored rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which become 3
// words or 12 bytes. The product is taken in 64 bits so that a large width cannot wrap it.
uint32_t DibStride(uint32_t width, uint32_t bpp) {
    return static_cast<uint32_t>((uint64_t{width} * bpp + 31) / 32 * 4);
}

struct SDibHeader {
    uint32_t size = 0;
    // Width and height are wider than the 32-bit fields they come from, so even the most negative
    // height can be negated by std::abs.
    int64_t width = 0;
    int64_t height = 0;  // negative: rows stored top-down
    uint32_t planes = 0;
    uint32_t bpp = 0;
    uint32_t compression = kRgb;
    uint32_t imageSize = 0;
    int32_t xppm = 0;
    int32_t yppm = 0;
    uint32_t coloursUsed = 0;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha

    bool HasBitFields() const { return compression == kBitFields || compression == kAlphaBitFields; }
    // The pixels are a whole JPEG or PNG file (OS/2 uses these numbers for other schemes).
    bool EmbedsFile() const { return size != kOs2HeaderSize && (compression == kJpeg || compression == kPng); }
    // A count of 0 stands for a full table at 8 bits or less, 16 entries for 4 bits, and for no
    // table at greater depths. A deeper bitmap may still declare a table, which has to be stepped
    // over to reach the pixels.
    uint32_t PaletteEntries() const {
        if (coloursUsed) return coloursUsed;
        return bpp <= 8 ? 1u << bpp : 0;
    }
    uint32_t PaletteEntrySize() const { return size == kCoreHeaderSize ? 3 : 4; }
    // The depth of the picture the pixels become.
    uint32_t PictureBpp() const { return bpp == 2 ? 4 : bpp > 8 ? 24 : bpp; }
};

bool ReadHeader(CByteReader& reader, SDibHeader& header, CPicture& picture) {
    // The zeros matter for the 16-byte header, which ends after the depth: compression, resolution
    // and colour count then read as 0, meaning plain pixels, no resolution and a table of default
    // length.
    uint8_t raw[kLargestHeaderSize] = {};
    reader.Bytes(raw, 4);
    header.size = GetLe32(raw);
    if (reader.IsShort()) return Fail(picture, "The bitmap header is truncated");
    if (!IsKnownHeaderSize(header.size))
        return Fail(picture, "Unsupported bitmap header size " + std::to_string(header.size));
    reader.Bytes(raw + 4, header.size - 4);
    if (header.size == kCoreHeaderSize) {
        // These 16-bit sizes are unsigned, so such a bitmap is never top-down, and its compression
        // keeps the default kRgb.
        header.width = GetLe16(raw + 4);
        header.height = GetLe16(raw + 6);
        header.planes = GetLe16(raw + 8);
        header.bpp = GetLe16(raw + 10);
    } else {
        header.width = static_cast<int32_t>(GetLe32(raw + 4));
        // The cast to a signed type keeps the top-down mark: 0xFFFFFF9C becomes -100, that is 100
        // rows stored from the top.
        header.height = static_cast<int32_t>(GetLe32(raw + 8));
        header.planes = GetLe16(raw + 12);
        header.bpp = GetLe16(raw + 14);
        header.compression = GetLe32(raw + 16);
        header.imageSize = GetLe32(raw + 20);
        header.xppm = static_cast<int32_t>(GetLe32(raw + 24));
        header.yppm = static_cast<int32_t>(GetLe32(raw + 28));
        header.coloursUsed = GetLe32(raw + 32);
        // Headers from 52 bytes on hold the masks themselves; a 40-byte header is followed by them.
        const uint32_t maskCount = header.size >= 56 ? 4 : header.size >= 52 ? 3 : 0;
        // The 64-byte OS/2 header passes this test too, though its fields mean something else
        // there. The values go unused, because PixelMasks looks at them only with bit fields and
        // CheckHeader refuses those compression numbers for OS/2.
        for (uint32_t i = 0; i < maskCount; ++i) header.masks[i] = GetLe32(raw + 40 + 4 * i);
        // Reading these masks moves the reader past them, so that its position on return is the
        // start of the colour table, on which the callers base headerEnd.
        if (header.size == kInfoHeaderSize && header.HasBitFields()) {
            const uint32_t count = header.compression == kAlphaBitFields ? 4 : 3;
            for (uint32_t i = 0; i < count; ++i) header.masks[i] = reader.Le32();
        }
    }
    if (reader.IsShort()) return Fail(picture, "The bitmap header is truncated");
    return true;
}

// Callers deal with embedded JPEG and PNG files first, since the compression switch here refuses
// them. Later code leans on these checks for its array indices and row counts, so they must pass
// before a picture is created.
bool CheckHeader(const SDibHeader& header, DibKind kind, CPicture& picture) {
    const std::string bits = std::to_string(header.bpp) + " bits per pixel";
    // This comes before the general compression switch, which would take the OS/2 number 3 for bit
    // fields.
    if (header.size == kOs2HeaderSize && header.compression >= kBitFields)
        return Fail(picture, "Unsupported OS/2 bitmap compression " + std::to_string(header.compression));
    if (header.planes != 1)
        return Fail(picture, "Invalid bitmap: " + std::to_string(header.planes) + " colour planes instead of 1");
    if (header.width <= 0) return Fail(picture, "Invalid bitmap width " + std::to_string(header.width));
    // An icon's height counts the colour rows and the mask rows together, so a height of 1 would
    // leave no picture row after halving.
    if (header.height == 0 || (kind == DibKind::kIcon && std::abs(header.height) < 2))
        return Fail(picture, "Invalid bitmap height " + std::to_string(header.height));
    switch (header.bpp) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return Fail(picture, "Unsupported bitmap depth: " + bits);
    }
    switch (header.compression) {
    case kRgb: break;
    case kRle8:
    case kRle4:
        if (header.bpp != (header.compression == kRle8 ? 8u : 4u))
            return Fail(picture, "Invalid bitmap: run-length data with " + bits);
        if (kind == DibKind::kIcon) return Fail(picture, "Compressed icon images are not supported");
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (header.bpp != 16 && header.bpp != 32) return Fail(picture, "Invalid bitmap: bit fields with " + bits);
        break;
    default: return Fail(picture, "Unsupported bitmap compression " + std::to_string(header.compression));
    }
    // With this limit a palette index fits in 8 bits and the colour table loop of ReadDib ends
    // after 256 entries at most. A 4-bit bitmap declaring 17 colours is refused.
    if (header.bpp <= 8 && header.coloursUsed > (1u << header.bpp))
        return Fail(picture,
                    "Invalid bitmap colour table: " + std::to_string(header.coloursUsed) + " entries for " + bits);
    return true;
}

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits.
class CMaskChannel {
public:
    explicit CMaskChannel(uint32_t mask) : m_mask(mask) {
        // An empty mask has no lowest set bit, and countr_zero would give 32, too far to shift a
        // 32-bit value. Returning here leaves the table zeroed, so Get yields 0 for every pixel.
        if (mask == 0) return;
        m_shift = static_cast<uint32_t>(std::countr_zero(mask));
        // The width runs from the lowest to the highest set bit, gaps included, so a masked value
        // cannot exceed top and stays inside the table.
        m_bits = static_cast<uint32_t>(std::bit_width(mask >> m_shift));
        if (m_bits >= 8) return;
        const uint32_t top = (1u << m_bits) - 1;
        // Narrow channels are stretched to the full range with rounding, so that the largest value
        // becomes 255. For mask 0x03E0 the shift is 5 and top is 31, and the value 16 becomes
        // (4080 + 15) / 31 = 132.
        for (uint32_t v = 0; v <= top; ++v) m_scale[v] = static_cast<uint8_t>((v * 255 + top / 2) / top);
    }
    bool IsEmpty() const { return m_mask == 0; }
    uint8_t Get(uint32_t pixel) const {
        const uint32_t value = (pixel & m_mask) >> m_shift;
        // Channels of 8 bits or more keep their top 8 bits: the 10-bit value 1023 shifted down by
        // 2 gives 255.
        return m_bits >= 8 ? static_cast<uint8_t>(value >> (m_bits - 8)) : m_scale[value];
    }

private:
    uint32_t m_mask;
    uint32_t m_shift = 0;
    uint32_t m_bits = 0;
    std::array<uint8_t, 256> m_scale{};
};

std::array<uint32_t, 4> PixelMasks(const SDibHeader& header) {
    if (header.HasBitFields()) {
        std::array<uint32_t, 4> masks = header.masks;
        if (header.compression == kBitFields && header.size < 56) masks[3] = 0;
        return masks;
    }
    // Without bit fields 16 bits are 5-5-5 and the fourth byte of 32 bits may be alpha.
    if (header.bpp == 16) return {0x7C00, 0x03E0, 0x001F, 0};
    // 24-bit and indexed bitmaps get these masks as well, but ReadPlainPixels stores their pixels
    // without using them.
    return {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
}

// Picture row of a stored row, which count from the bottom unless the bitmap is top-down.
uint32_t PictureRow(uint32_t storedRow, uint32_t rows, bool topDown) {
    return topDown ? rows - 1 - storedRow : storedRow;
}

// False when the picture's cancel flag stopped it.
bool ReadPlainPixels(CByteReader& reader, const SDibHeader& header, bool topDown, CPicture& picture) {
    const uint32_t width = picture.GetWidth();
    const uint32_t rows = picture.GetHeight();
    const uint32_t stride = DibStride(width, header.bpp);
    std::vector<uint8_t> line(stride);
    std::vector<uint8_t> indices(header.bpp == 2 ? width : 0);
    const std::array<uint32_t, 4> masks = PixelMasks(header);
    const CMaskChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const bool packed = header.bpp == 16 || header.bpp == 32;
    // The plane has to exist before the row loop asks for pointers into it.
    if (packed && !alpha.IsEmpty()) picture.AlphaCreate();
    for (uint32_t stored = 0; stored < rows; ++stored) {
        if (!ReportRows(picture, stored, rows)) return false;
        const uint32_t y = PictureRow(stored, rows, topDown);
        uint8_t* dst = picture.GetBits(y);
        if (header.bpp == 2) {
            reader.Bytes(line.data(), stride);
            // The picture has no 2-bit form, so each row is spread to one index per byte and
            // packed again at 4 bits.
            UnpackIndices(line.data(), 2, width, indices.data());
            PackIndices(indices.data(), width, 4, dst);
        } else if (!packed) {
            reader.Bytes(dst, stride);  // the picture's own row layout
        } else {
            reader.Bytes(line.data(), stride);
            uint8_t* alphaRow = picture.AlphaGetPointer(0, y);
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t pixel = header.bpp == 16 ? GetLe16(&line[2 * x]) : GetLe32(&line[4 * x]);
                dst[3 * x] = blue.Get(pixel);
                dst[3 * x + 1] = green.Get(pixel);
                dst[3 * x + 2] = red.Get(pixel);
                if (alphaRow) alphaRow[x] = alpha.Get(pixel);
            }
        }
    }
    // Whether the fourth byte was alpha or just padding shows only once every row has been read,
    // so this waits for the end of the loop.
    DropEmptyAlpha(picture);
    return true;
}

// The even pixel of a pair sits in the high half of the byte. Only one half is replaced, so
// neighbours can be written in any order: x = 5 changes the low half of row[2].
void PutNibble(uint8_t* row, uint64_t x, uint8_t value) {
    uint8_t& byte = row[x >> 1];
    byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (value & 0x0F))
                   : static_cast<uint8_t>((byte & 0x0F) | (value << 4));
}

// Run-length data of 4 or 8 bits. Pixels that fall outside the picture are dropped.
void ReadRunLengthPixels(CByteReader& reader, uint32_t bpp, bool topDown, CPicture& picture) {
    const uint32_t width = picture.GetWidth();
    const uint32_t rows = picture.GetHeight();
    // Both positions are 64 bits wide because the data can push them far past the edges, and a
    // wrapped value would land inside the picture again.
    uint64_t x = 0;
    uint64_t stored = 0;
    auto put = [&](uint64_t at, uint8_t value) {
        if (at >= width || stored >= rows) return;
        uint8_t* row = picture.GetBits(PictureRow(static_cast<uint32_t>(stored), rows, topDown));
        if (bpp == 8) row[at] = value;
        else PutNibble(row, at, value);
    };
    while (stored < rows) {
        const uint8_t count = reader.Byte();
        const uint8_t value = reader.Byte();
        // A pair cut off by the end of the data is not used, and the rows read so far stay. As
        // each turn consumes at least two bytes, this also ends the loop for data without an end
        // mark.
        if (reader.IsShort()) return;
        if (count > 0) {  // a run; 4-bit runs alternate the two nibbles
            // In 4-bit data the bytes 5 and 0x3A give the pixels 3, A, 3, A, 3.
            for (uint32_t i = 0; i < count; ++i) put(x + i, bpp == 8 ? value : (i & 1) ? value & 0x0F : value >> 4);
            // The position moves by the whole count even when pixels were dropped. A run does not
            // continue on the next row; only an end of line or a move changes rows.
            x += count;
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++stored;
            break;
        case 1:  // end of bitmap
            return;
        case 2:  // move right and up
            // The column offset comes first in the data and the row offset second, so these two
            // reads cannot change places.
            x += reader.Byte();
            stored += reader.Byte();
            break;
        default: {  // value literal pixels, padded to a 16-bit boundary
            uint8_t byte = 0;
            for (uint32_t i = 0; i < value; ++i) {
                // In 4-bit data one byte serves two pixels, so a new one is fetched only for even
                // i, and the high half is used first.
                if (bpp == 8 || (i & 1) == 0) byte = reader.Byte();
                put(x + i, bpp == 8 ? byte : (i & 1) ? byte & 0x0F : byte >> 4);
            }
            x += value;
            // The padding depends on bytes, not pixels: 5 pixels of 4 bits fill 3 bytes, so one
            // more is skipped, while 4 pixels of 8 bits need none. Without the skip the following
            // pairs would be read one byte off.
            const uint32_t bytes = bpp == 8 ? value : (value + 1u) / 2;
            if (bytes & 1) reader.Byte();
        }
        }
    }
}

// Icons mark transparent pixels in a 1-bit AND mask after the colour pixels. A 32-bit icon with
// an alpha channel of its own ignores the mask.
void ReadIconMask(CByteReader& reader, bool topDown, CPicture& picture) {
    if (picture.AlphaIsValid()) return;
    const uint32_t width = picture.GetWidth();
    const uint32_t rows = picture.GetHeight();
    const uint32_t stride = DibStride(width, 1);
    std::vector<uint8_t> line(stride);
    for (uint32_t stored = 0; stored < rows; ++stored) {
        reader.Bytes(line.data(), stride);
        const uint32_t y = PictureRow(stored, rows, topDown);
        for (uint32_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of line[1].
            if (!((line[x >> 3] >> (7 - (x & 7))) & 1)) continue;
            // The plane is created at the first transparent pixel, so an icon whose mask marks
            // nothing stays without alpha.
            if (!picture.AlphaIsValid()) picture.AlphaCreate();
            *picture.AlphaGetPointer(x, y) = 0;
        }
    }
}

// 2835 pixels per metre come out as 72 dpi. Values too small to round to 1 are raised to it, so a
// picture does not get a resolution of 0.
long DpiFromPixelsPerMetre(int32_t ppm) { return std::max(1L, std::lround(ppm * kMetresPerInch)); }

uint32_t PixelsPerMetre(long dpi) {
    return dpi > 0 ? static_cast<uint32_t>(std::lround(static_cast<double>(dpi) / kMetresPerInch)) : 0;
}

// Row y of the icon's AND mask: bits set where the picture is transparent.
void IconMaskRow(const CPicture& picture, uint32_t y, uint8_t* mask, std::vector<uint8_t>& alpha,
                 std::vector<uint8_t>& indices) {
    const uint32_t width = picture.GetWidth();
    // The caller uses one buffer for all rows and mark only sets bits, so the previous row's bits
    // must be cleared first.
    std::fill_n(mask, DibStride(width, 1), 0);
    auto mark = [mask](uint32_t x) { mask[x >> 3] = static_cast<uint8_t>(mask[x >> 3] | (0x80 >> (x & 7))); };
    // Alpha takes precedence over a transparent index or colour. The mask has a single bit per
    // pixel, so alpha is cut at the middle: 127 is transparent and 128 is not.
    if (HasAlpha(picture)) {
        ReadAlphaRow(picture, y, alpha.data(), indices.data());
        for (uint32_t x = 0; x < width; ++x)
            if (alpha[x] < 128) mark(x);
        return;
    }
    if (!picture.IsTransparent()) return;
    if (picture.GetBpp() <= 8) {
        UnpackIndices(picture.GetBits(y), picture.GetBpp(), width, indices.data());
        for (uint32_t x = 0; x < width; ++x)
            if (indices[x] == picture.GetTransIndex()) mark(x);
        return;
    }
    // Above 8 bits there is no index to compare, so a pixel is transparent when all three of its
    // colour bytes equal the key exactly.
    const RGBQUAD key = picture.GetTransColor();
    const uint8_t* bgr = picture.GetBits(y);
    for (uint32_t x = 0; x < width; ++x, bgr += 3)
        if (bgr[0] == key.rgbBlue && bgr[1] == key.rgbGreen && bgr[2] == key.rgbRed) mark(x);
}

}  // namespace

namespace {

// A value of 0 or less counts as not given and leaves the caller's resolution for that axis alone.
void SetResolution(const SDibHeader& header, long& xdpi, long& ydpi) {
    if (header.xppm > 0) xdpi = DpiFromPixelsPerMetre(header.xppm);
    if (header.yppm > 0) ydpi = DpiFromPixelsPerMetre(header.yppm);
}

void SetResolution(const SDibHeader& header, CPicture& picture) {
    long xdpi = picture.GetXDPI(), ydpi = picture.GetYDPI();
    SetResolution(header, xdpi, ydpi);
    picture.SetXDPI(xdpi);
    picture.SetYDPI(ydpi);
}

// Moves to the pixels, which follow the colour table (at the reader's position) unless the file
// header placed them; headerEnd is where the colour table starts.
bool SeekPixels(CByteReader& reader, int64_t pixelOffset, int64_t headerEnd, CPicture& picture) {
    // An offset of 0, or one pointing into the headers, cannot be right, so the pixels are taken
    // to start at the reader's position. Callers must therefore have read or skipped the colour
    // table already.
    if (pixelOffset < headerEnd) pixelOffset = reader.Position();
    if (pixelOffset >= reader.Size()) return Fail(picture, "The bitmap's pixel data lies outside the file");
    reader.Seek(pixelOffset);
    return true;
}

// Asked only when EmbedsFile holds, so whatever is not JPEG is PNG; the same goes for
// EmbeddedCodec.
const char* EmbeddedFormat(const SDibHeader& header) { return header.compression == kJpeg ? "JPEG" : "PNG"; }
const CCodec& EmbeddedCodec(const SDibHeader& header) { return header.compression == kJpeg ? JpegCodec() : PngCodec(); }

// The embedded file, bounded by the header's image size.
bool ReadEmbeddedBytes(CByteReader& reader, const SDibHeader& header, int64_t pixelOffset, std::vector<uint8_t>& data,
                       CPicture& picture) {
    const int64_t headerEnd = reader.Position();
    // Only a declared table is skipped. PaletteEntries would assume one for any depth up to 8, and
    // an embedded file may come with a depth of 0, for which it would answer 1.
    reader.Skip(int64_t{header.coloursUsed} * header.PaletteEntrySize());
    if (!SeekPixels(reader, pixelOffset, headerEnd, picture)) return false;
    const int64_t available = reader.Size() - reader.Position();
    // The declared size is cut to what the file still holds, so a wrong header cannot ask for a
    // huge buffer. A size of 0 means everything up to the end.
    const int64_t length = header.imageSize > 0 ? std::min<int64_t>(header.imageSize, available) : available;
    data.resize(static_cast<size_t>(length));
    reader.Bytes(data.data(), data.size());
    return true;
}

std::string EmbeddedFailure(const SDibHeader& header, const std::string& reason) {
    return std::string("The bitmap's ") + EmbeddedFormat(header) + " data cannot be read: " + reason;
}

// The embedded file gives size and depth itself.
bool ReadEmbeddedFile(CByteReader& reader, const SDibHeader& header, int64_t pixelOffset, DibKind kind,
                      CPicture& picture) {
    if (kind == DibKind::kIcon)
        return Fail(picture, std::string("Icon images holding ") + EmbeddedFormat(header) + " data are invalid");
    std::vector<uint8_t> data;
    if (!ReadEmbeddedBytes(reader, header, pixelOffset, data, picture)) return false;
    CMemoryFile embedded(std::move(data));
    if (!EmbeddedCodec(header).Decode(embedded, picture)) {
        // A cancel is passed on as it is, without being reworded as unreadable data.
        if (picture.IsCancelRequested()) return false;
        return Fail(picture, EmbeddedFailure(header, picture.GetLastError()));
    }
    // Set after decoding, so that a resolution in the bitmap header replaces the one the embedded
    // file brought.
    SetResolution(header, picture);
    return true;
}

KHeaderFacts EmbeddedFileFacts(CByteReader& reader, const SDibHeader& header, int64_t pixelOffset, SPictureFacts& facts,
                               CPicture& picture) {
    std::vector<uint8_t> data;
    if (!ReadEmbeddedBytes(reader, header, pixelOffset, data, picture)) return KHeaderFacts::kFailed;
    CMemoryFile embedded(std::move(data));
    std::string error;
    const KHeaderFacts result = EmbeddedCodec(header).ReadHeaderFacts(embedded, facts, error);
    if (result == KHeaderFacts::kFailed) Fail(picture, EmbeddedFailure(header, error));
    // The same order as in ReadEmbeddedFile, so facts and decoded picture agree on the resolution.
    // A result of kDecodeNeeded goes back to the caller with nothing added.
    if (result == KHeaderFacts::kRead) SetResolution(header, facts.xdpi, facts.ydpi);
    return result;
}

// The facts of a BMP file's bitmap, whose info header starts at the reader's position. Alpha
// counts only when some pixel has it, which only decoding finds.
KHeaderFacts ReadBmpFacts(CByteReader& reader, int64_t pixelOffset, SPictureFacts& facts, CPicture& picture) {
    SDibHeader header;
    if (!ReadHeader(reader, header, picture)) return KHeaderFacts::kFailed;
    // This has to precede CheckHeader, which refuses the embedded compressions.
    if (header.EmbedsFile()) return EmbeddedFileFacts(reader, header, pixelOffset, facts, picture);
    if (!CheckHeader(header, DibKind::kFile, picture)) return KHeaderFacts::kFailed;
    const int64_t rows = std::abs(header.height);
    const bool packed = header.bpp == 16 || header.bpp == 32;
    // Sizes beyond the limits are left to decoding, where Create refuses them, and so are bitmaps
    // with an alpha mask.
    if (!FitsTheKit(static_cast<uint64_t>(header.width), static_cast<uint64_t>(rows)) ||
        (packed && PixelMasks(header)[3] != 0))
        return KHeaderFacts::kDecodeNeeded;
    const int64_t headerEnd = reader.Position();
    reader.Skip(int64_t{header.PaletteEntries()} * header.PaletteEntrySize());
    // The pixels are not read here, but the seek makes the facts fail for a file whose pixels lie
    // outside it, just as decoding would.
    if (!SeekPixels(reader, pixelOffset, headerEnd, picture)) return KHeaderFacts::kFailed;
    facts.width = static_cast<uint32_t>(header.width);
    facts.height = static_cast<uint32_t>(rows);
    facts.bpp = header.PictureBpp();
    SetResolution(header, facts.xdpi, facts.ydpi);
    return KHeaderFacts::kRead;
}

}  // namespace

// The reader goes through header, colour table, pixels and icon mask in stored order, and each
// step relies on where the previous one left it. The picture is created once the header has passed
// its checks, since palette and pixels are written straight into it.
bool ReadDib(CByteReader& reader, int64_t pixelOffset, DibKind kind, CPicture& picture) {
    SDibHeader header;
    if (!ReadHeader(reader, header, picture)) return false;
    if (header.EmbedsFile()) return ReadEmbeddedFile(reader, header, pixelOffset, kind, picture);
    if (!CheckHeader(header, kind, picture)) return false;
    const int64_t headerEnd = reader.Position();
    const bool topDown = header.height < 0;
    const int64_t storedRows = std::abs(header.height);
    // An icon with a stored height of 64 has 32 picture rows; the other 32 belong to the mask.
    const int64_t rows = kind == DibKind::kIcon ? storedRows / 2 : storedRows;
    // Create refuses sizes beyond the kit's limits before it allocates anything.
    if (!picture.Create(static_cast<uint32_t>(header.width), static_cast<uint32_t>(rows), header.PictureBpp()))
        return false;

    const uint32_t entrySize = header.PaletteEntrySize();
    if (header.bpp <= 8) {
        for (uint32_t i = 0; i < header.PaletteEntries(); ++i) {
            uint8_t entry[4] = {};
            // The entry starts zeroed and takes 3 or 4 bytes depending on the header; the fourth
            // byte, if there is one, is not passed on.
            reader.Bytes(entry, entrySize);
            picture.SetPaletteColor(static_cast<uint8_t>(i), RGBQUAD{entry[0], entry[1], entry[2], 0});
        }
    } else {
        // Deeper pixels do not use the table, but it still lies before them when the file gives no
        // usable pixel offset.
        reader.Skip(int64_t{header.PaletteEntries()} * entrySize);
    }
    if (!SeekPixels(reader, pixelOffset, headerEnd, picture)) return false;

    if (header.compression == kRle8 || header.compression == kRle4)
        ReadRunLengthPixels(reader, header.bpp, topDown, picture);
    else if (!ReadPlainPixels(reader, header, topDown, picture)) return Cancelled(picture);
    // The mask directly follows the colour rows, so it can be read only after them. It also needs
    // to know whether alpha was found there.
    if (kind == DibKind::kIcon) ReadIconMask(reader, topDown, picture);
    // Only a memory block fails for missing data; files and icons that end early are kept with
    // what could be read.
    if (kind == DibKind::kBlock && reader.IsShort()) return Fail(picture, "The bitmap block is truncated");
    if (kind == DibKind::kIcon) return true;  // icon writers fill the resolution with anything
    SetResolution(header, picture);
    return true;
}

// Settles the sizes before anything is written, because the headers state them ahead of the data.
// WriteDib must get the same picture and kind, or its output will not match the layout.
SDibLayout PlanDib(const CPicture& picture, DibKind kind) {
    SDibLayout layout;
    const bool alpha = HasAlpha(picture);
    layout.bpp = alpha ? 32 : picture.GetBpp();
    // Alpha is declared by bit fields where the reader understands them; icon readers expect the
    // plain 40-byte header with the alpha in the fourth byte.
    layout.headerSize = alpha && kind != DibKind::kIcon ? kV4HeaderSize : kInfoHeaderSize;
    layout.colours = layout.bpp <= 8 ? picture.GetNumColors() : 0;
    // A 10 by 10 picture of 24 bits has rows of 32 bytes, 320 in all; as an icon it gains 10 mask
    // rows of 4 bytes, making 360.
    layout.imageSize = DibStride(picture.GetWidth(), layout.bpp) * picture.GetHeight();
    if (kind == DibKind::kIcon) layout.imageSize += DibStride(picture.GetWidth(), 1) * picture.GetHeight();
    return layout;
}

void WriteDib(CByteWriter& writer, const CPicture& picture, const SDibLayout& layout, DibKind kind) {
    const uint32_t width = picture.GetWidth();
    const uint32_t height = picture.GetHeight();
    const bool bitFields = layout.headerSize == kV4HeaderSize;
    writer.Le32(layout.headerSize);
    writer.Le32(width);
    // Icons state twice their height to cover the mask rows, which ReadDib halves again. The
    // positive value means that rows run from the bottom up.
    writer.Le32(kind == DibKind::kIcon ? 2 * height : height);
    writer.Le16(1);
    writer.Le16(layout.bpp);
    writer.Le32(bitFields ? kBitFields : kRgb);
    writer.Le32(layout.imageSize);
    writer.Le32(PixelsPerMetre(picture.GetXDPI()));
    writer.Le32(PixelsPerMetre(picture.GetYDPI()));
    writer.Le32(layout.colours);
    writer.Le32(0);  // all colours important
    if (bitFields) {
        // Red, green, blue, alpha is the order in which ReadHeader fetches the masks.
        for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) writer.Le32(mask);
        writer.Le32(kSrgbColourSpace);
        // The 20 bytes are the four masks and the colour space just written, which leaves 108 - 40
        // - 20 = 48 bytes to fill.
        writer.Fill(0, kV4HeaderSize - kInfoHeaderSize - 20);  // end points and gamma, unused with sRGB
    }
    for (uint32_t i = 0; i < layout.colours; ++i) {
        const RGBQUAD colour = picture.GetPaletteColor(static_cast<uint8_t>(i));
        const uint8_t entry[4] = {colour.rgbBlue, colour.rgbGreen, colour.rgbRed, 0};
        writer.Bytes(entry, sizeof entry);
    }
    CRowReader rows(picture);
    std::vector<uint8_t> indices(width), alpha(width), bgr(size_t{width} * 3), bgra(size_t{width} * 4);
    for (uint32_t y = 0; y < height; ++y) {
        if (layout.bpp != 32) {
            // The picture's rows already have the stored layout, padding included, and
            // ReadPlainPixels reads them back the same way.
            writer.Bytes(picture.GetBits(y), picture.GetRowStride());
            continue;
        }
        rows.ReadBgr(y, bgr.data());
        ReadAlphaRow(picture, y, alpha.data(), indices.data());
        InterleaveAlpha(bgr.data(), alpha.data(), width, bgra.data());
        // Pixels of 4 bytes end on a 32-bit boundary by themselves, so these rows need no padding.
        writer.Bytes(bgra.data(), bgra.size());
    }
    if (kind != DibKind::kIcon) return;
    std::vector<uint8_t> mask(DibStride(width, 1));
    // The mask rows go in a second pass because they stand together after the last colour row. The
    // alpha and indices buffers are free for reuse by then.
    for (uint32_t y = 0; y < height; ++y) {
        IconMaskRow(picture, y, mask.data(), alpha, indices);
        writer.Bytes(mask.data(), mask.size());
    }
}

namespace {

class CBmpCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_BMP; }
    const char* Name() const override { return "BMP"; }
    const char* FilterName() const override { return "BMP files"; }
    const char* Patterns() const override { return "*.bmp"; }
    const char* MimeTypes() const override { return "image/bmp;"; }

    bool Recognise(const uint8_t* head, size_t size) const override {
        // The size test covers the file header and the 4 bytes after it, 18 in all, so the header
        // size can be read. Checking that size as well avoids claiming any data that merely begins
        // with the two letters.
        return size >= kFileHeaderSize + 4 && head[0] == 'B' && head[1] == 'M' &&
               IsKnownHeaderSize(GetLe32(head + kFileHeaderSize));
    }

    bool Decode(CKitFile& file, CPicture& picture) const override {
        CByteReader reader(file);
        int64_t pixelOffset = 0;
        return ReadFileHeader(reader, pixelOffset, picture) && ReadDib(reader, pixelOffset, DibKind::kFile, picture);
    }

    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        return RunFactsStep(error, [&](CPicture& picture) {
            CByteReader reader(file);
            int64_t pixelOffset = 0;
            if (!ReadFileHeader(reader, pixelOffset, picture)) return KHeaderFacts::kFailed;
            return ReadBmpFacts(reader, pixelOffset, facts, picture);
        });
    }

    bool CanEncode() const override { return true; }

    bool Encode(CKitFile& file, CPicture& picture) const override {
        // The file size and pixel offset come before the data and are not patched later, so the
        // layout has to be known first.
        const SDibLayout layout = PlanDib(picture, DibKind::kFile);
        CByteWriter writer(file);
        writer.Byte('B');
        writer.Byte('M');
        writer.Le32(kFileHeaderSize + layout.TotalSize());
        writer.Le32(0);  // reserved
        // For a 24-bit picture without alpha this is 14 + 40 + 0 = 54; with alpha the longer
        // header makes it 122.
        writer.Le32(kFileHeaderSize + layout.headerSize + layout.PaletteSize());
        WriteDib(writer, picture, layout, DibKind::kFile);
        // Write errors are not looked at along the way; Finish reports them once for the whole
        // file.
        return writer.Finish() || Fail(picture, kWriteFailedText);
    }

private:
    // The file header, which says where the pixels are.
    static bool ReadFileHeader(CByteReader& reader, int64_t& pixelOffset, CPicture& picture) {
        uint8_t header[kFileHeaderSize];
        reader.Bytes(header, sizeof header);
        if (reader.IsShort() || header[0] != 'B' || header[1] != 'M') return Fail(picture, "Not a BMP file");
        // Taken as it stands, since SeekPixels decides whether the offset is usable.
        pixelOffset = GetLe32(header + 10);
        return true;
    }
};

}  // namespace

const CCodec& BmpCodec() {
    // The codec is built on the first call, once even when several threads arrive together, and
    // the reference stays good for the rest of the program.
    static const CBmpCodec codec;
    return codec;
}
