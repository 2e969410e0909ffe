// TGA files: colour-mapped, true-colour and grey pictures, raw or run-length encoded, in any
// origin. Written run-length encoded from the bottom-left, with alpha as 32 bits.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kit/codecs/byte_io.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/codec_support.h"
#include "kit/op_support.h"
#include "kit/picture.h"

namespace {

// Turns TGA bytes into a CPicture and back. Reading starts with the 18 header bytes, which
// STgaHeader parses and judges through Problem(); recognition, decoding and the quick facts share
// that judgement, so they agree on which headers are readable. Decode then walks the file strictly
// forward through id field, colour map and pixels, with CTgaPixelSource undoing the packets and
// StoreRow placing the pixels by origin and depth. Picture row 0 is the bottom one, so a bottom-up
// file needs no flipping. Encode builds rows in file layout and hands them to WriteRunLengthRow.
constexpr uint32_t kHeaderSize = 18;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopToBottom = 0x20;
constexpr uint8_t kInterleaving = 0xC0;
constexpr uint8_t kAlphaBits = 0x0F;
constexpr uint8_t kRunPacket = 0x80;
// The low seven bits of a packet byte hold its pixel count less one, so 0 to 127 stands for 1 to
// 128 pixels.
constexpr uint32_t kLongestPacket = 128;
// Width and height are 16-bit header fields, so Encode refuses a longer side before it writes
// anything.
constexpr uint32_t kLargestSide = 0xFFFF;

enum ImageType : uint8_t {
    kColourMapped = 1,
    kTrueColour = 2,
    kGrey = 3,
    kRunLength = 8,  // added to the three above
};

struct STgaHeader {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;

    // raw must hold kHeaderSize bytes. Nothing is checked here, so Problem() has to be empty
    // before the other fields are relied on. Bytes 8 to 11, the picture's origin on the screen,
    // are passed over.
    explicit STgaHeader(const uint8_t* raw)
        : idLength(raw[0]),
          mapType(raw[1]),
          imageType(raw[2]),
          mapFirst(GetLe16(raw + 3)),
          mapLength(GetLe16(raw + 5)),
          mapEntryBits(raw[7]),
          width(GetLe16(raw + 12)),
          height(GetLe16(raw + 14)),
          depth(raw[16]),
          descriptor(raw[17]) {}

    // Clears the run-length bit so that raw and packed files of one kind compare equal: 10 (2 + 8)
    // gives kTrueColour, as 2 does.
    uint8_t Kind() const { return imageType & ~kRunLength; }
    bool IsRunLength() const { return (imageType & kRunLength) != 0; }
    // Rounded up to whole bytes, so 15-bit pixels take 2 bytes just as 16-bit ones do.
    uint32_t PixelBytes() const { return (depth + 7u) / 8; }
    // Alpha comes from 32 bits, grey with alpha, and 16 bits whose descriptor counts an alpha bit.
    bool PixelsCarryAlpha() const {
        return depth == 32 || (depth == 16 && Kind() == kGrey) || (depth == 16 && (descriptor & kAlphaBits) != 0);
    }
    // A 32-bit map attached to a true-colour or grey picture does not count, because Decode skips
    // that map without reading it.
    bool ColourMapCarriesAlpha() const { return Kind() == kColourMapped && mapEntryBits == 32; }
    // Palette indices and grey levels take 8 bits.
    uint32_t PictureBpp() const { return Kind() == kTrueColour ? 24 : 8; }

    // Empty when the header describes a picture this codec reads, else what is wrong with it.
    std::string Problem() const {
        // The first test caps the value at 11; the Kind() tests then drop the gaps below that: 0
        // and 8 have kind 0, and 4 to 7 have kinds above 3.
        if (imageType > (kGrey | kRunLength) || Kind() < kColourMapped || Kind() > kGrey)
            return "Unsupported TGA image type " + std::to_string(imageType);
        if (mapType > 1) return "Invalid TGA colour map type " + std::to_string(mapType);
        if (mapType == 0 && Kind() == kColourMapped) return "The colour-mapped TGA picture has no colour map";
        // Checked for true-colour and grey pictures too, since Decode needs the entry size to skip
        // a map they do not use.
        if (mapType == 1 && mapEntryBits != 8 && mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 &&
            mapEntryBits != 32)
            return "Unsupported TGA colour map entry of " + std::to_string(mapEntryBits) + " bits";
        // StoreRow and the 4-byte packet value rely on these depths: no pixel is wider than 4
        // bytes, and a palette index is exactly one.
        const bool depthFits = Kind() == kColourMapped ? depth == 8
                               : Kind() == kGrey       ? depth == 8 || depth == 16
                                                       : depth == 15 || depth == 16 || depth == 24 || depth == 32;
        if (!depthFits) return "Unsupported TGA depth of " + std::to_string(depth) + " bits";
        if (width == 0 || height == 0) return "Invalid TGA picture size";
        if (descriptor & kInterleaving) return "Interleaved TGA pictures are not supported";
        return {};
    }
};

// Delivers the stored pixels row by row; run-length packets may run on into the next row.
class CTgaPixelSource {
public:
    CTgaPixelSource(CByteReader& reader, uint32_t pixelBytes, bool runLength)
        : m_reader(reader), m_pixel_bytes(pixelBytes), m_run_length(runLength) {}

    // out must have room for count pixels. Raw data is one straight read; packed data is delivered
    // packet by packet, and what a packet has left over stays in m_left for the next call. With
    // rows of 10 pixels, a packet of 15 fills the first row and gives its last 5 to the second.
    void Read(uint8_t* out, uint32_t count) {
        if (!m_run_length) {
            m_reader.Bytes(out, size_t{count} * m_pixel_bytes);
            return;
        }
        while (count > 0) {
            // A new packet byte is due only when the old packet is used up; reading one earlier
            // would take pixel data for a packet byte.
            if (m_left == 0) {
                const uint8_t packet = m_reader.Byte();
                m_repeat = (packet & kRunPacket) != 0;
                // For example 0x83 is a run: 3 + 1 = 4 copies of the one pixel value that follows.
                // 0x03 announces 4 separate pixels.
                m_left = (packet & ~kRunPacket) + 1u;
                if (m_repeat) m_reader.Bytes(m_value.data(), m_pixel_bytes);
            }
            const uint32_t n = std::min(m_left, count);
            if (m_repeat) {
                for (uint32_t i = 0; i < n; ++i) std::copy_n(m_value.data(), m_pixel_bytes, out + i * m_pixel_bytes);
            } else {
                // Literal pixels are read straight into out as they are needed, so a packet cut by
                // the row's end leaves its remaining bytes unread in the file.
                m_reader.Bytes(out, size_t{n} * m_pixel_bytes);
            }
            out += size_t{n} * m_pixel_bytes;
            count -= n;
            m_left -= n;
        }
    }

private:
    CByteReader& m_reader;
    uint32_t m_pixel_bytes;
    bool m_run_length;
    // Pixels of the current packet not yet delivered; together with m_repeat and m_value this is
    // the state that lives on between rows.
    uint32_t m_left = 0;
    bool m_repeat = false;
    std::array<uint8_t, 4> m_value{};
};

// Repeats the top bits in the low ones so that the range is filled: 31 gives 248 | 7 = 255, 16
// gives 128 | 4 = 132, and 0 stays 0.
uint8_t Expand5(uint32_t value) { return static_cast<uint8_t>((value << 3) | (value >> 2)); }

// Reads the colour map into the palette; returns the alpha of each entry (32-bit entries only).
std::array<uint8_t, 256> ReadColourMap(CByteReader& reader, const STgaHeader& header, CPicture& picture) {
    std::array<uint8_t, 256> alpha{};
    const uint32_t entryBytes = (header.mapEntryBits + 7u) / 8;
    for (uint32_t i = 0; i < header.mapLength; ++i) {
        uint8_t entry[4] = {};
        reader.Bytes(entry, entryBytes);
        const uint32_t index = header.mapFirst + i;
        // Entries beyond the 256 palette places are read and dropped, which keeps the reader lined
        // up with the pixels. A map of 10 entries from 250 fills 250 to 255 and drops four.
        if (index > 255) continue;
        RGBQUAD colour{entry[0], entry[1], entry[2], 0};
        if (entryBytes == 1) {
            // A one-byte entry is a grey level, used for blue, green and red alike.
            colour = RGBQUAD{entry[0], entry[0], entry[0], 0};
        } else if (entryBytes == 2) {
            const uint16_t v = GetLe16(entry);
            colour = RGBQUAD{Expand5(v & 31), Expand5((v >> 5) & 31), Expand5((v >> 10) & 31), 0};
        }
        picture.SetPaletteColor(static_cast<uint8_t>(index), colour);
        alpha[index] = entryBytes == 4 ? entry[3] : 0;
    }
    return alpha;
}

// Turns one stored row into picture row y; alphaRow is null when the picture keeps no alpha.
void StoreRow(const STgaHeader& header, const uint8_t* stored, CPicture& picture, uint32_t y, uint8_t* alphaRow) {
    const uint32_t width = picture.GetWidth();
    const bool mirrored = (header.descriptor & kRightToLeft) != 0;
    const uint32_t pixelBytes = header.PixelBytes();
    uint8_t* dst = picture.GetBits(y);
    // Maps the stored position to the picture column: in a mirrored row of width 5, stored pixel 0
    // goes to column 4.
    auto column = [mirrored, width](uint32_t i) { return mirrored ? width - 1 - i : i; };
    if (picture.GetBpp() == 8) {  // palette indices or grey levels, maybe with alpha
        // Steps by pixelBytes, so grey with alpha takes the first byte of each pair here and
        // leaves the second to the alpha loop.
        for (uint32_t i = 0; i < width; ++i) dst[column(i)] = stored[size_t{i} * pixelBytes];
        if (alphaRow && pixelBytes == 2)
            for (uint32_t i = 0; i < width; ++i) alphaRow[column(i)] = stored[2 * size_t{i} + 1];
    } else if (pixelBytes == 2) {  // 5 bits a colour and one bit of alpha
        for (uint32_t i = 0; i < width; ++i) {
            const uint16_t v = GetLe16(stored + 2 * size_t{i});
            uint8_t* p = dst + 3 * size_t{column(i)};
            p[0] = Expand5(v & 31);
            p[1] = Expand5((v >> 5) & 31);
            p[2] = Expand5((v >> 10) & 31);
            if (alphaRow) alphaRow[column(i)] = (v & 0x8000) ? 255 : 0;
        }
    } else {
        for (uint32_t i = 0; i < width; ++i)
            std::copy_n(stored + size_t{i} * pixelBytes, 3, dst + 3 * size_t{column(i)});
        if (alphaRow)
            for (uint32_t i = 0; i < width; ++i) alphaRow[column(i)] = stored[4 * size_t{i} + 3];
    }
}

// Alpha of a colour-mapped picture from the alpha of its colour map entries.
void AlphaFromColourMap(const std::array<uint8_t, 256>& mapAlpha, CPicture& picture) {
    // Needs the finished index rows, so Decode calls it after the pixel loop. Without an alpha
    // channel to fill there is nothing to do, and the picture stays opaque.
    if (!picture.AlphaCreate()) return;
    for (uint32_t y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* row = picture.GetBits(y);
        uint8_t* alpha = picture.AlphaGetPointer(0, y);
        for (uint32_t x = 0; x < picture.GetWidth(); ++x) alpha[x] = mapAlpha[row[x]];
    }
}

// Writes one row of pixels of pixelBytes each as run-length packets that stay within the row;
// values is scratch of one entry a pixel.
void WriteRunLengthRow(CByteWriter& writer, const uint8_t* pixels, uint32_t count, uint32_t pixelBytes,
                       std::vector<uint32_t>& values) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + size_t{i} * pixelBytes;
        // Packs the pixel into one integer so that runs are found by a single comparison. Alpha is
        // part of the 4-byte value, so pixels differing only in alpha do not form a run.
        values[i] = pixelBytes == 1 ? p[0] : pixelBytes == 3 ? p[0] | p[1] << 8 | p[2] << 16 : GetLe32(p);
    }
    uint32_t start = 0;
    while (start < count) {
        uint32_t run = 1;
        while (start + run < count && run < kLongestPacket && values[start + run] == values[start]) ++run;
        // Two equal pixels already make a run packet. A run of 130 becomes one of 128 (byte 0xFF)
        // and one of 2 (byte 0x81).
        if (run > 1) {
            writer.Byte(static_cast<uint8_t>(kRunPacket | (run - 1)));
            writer.Bytes(pixels + size_t{start} * pixelBytes, pixelBytes);
            start += run;
            continue;
        }
        uint32_t literal = 1;  // up to the start of the next run
        // Stops before a pixel that equals its successor, since a run packet can start there. For
        // the values 1 2 3 3 the literal grows to 2 pixels (byte 0x01), and the next round writes
        // 3 3 as a run (byte 0x81).
        while (start + literal < count && literal < kLongestPacket &&
               !(start + literal + 1 < count && values[start + literal] == values[start + literal + 1]))
            ++literal;
        writer.Byte(static_cast<uint8_t>(literal - 1));
        writer.Bytes(pixels + size_t{start} * pixelBytes, size_t{literal} * pixelBytes);
        start += literal;
    }
}

class CTgaCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_TGA; }
    const char* Name() const override { return "TGA"; }
    const char* FilterName() const override { return "TGA files"; }
    const char* Patterns() const override { return "*.tga"; }
    const char* MimeTypes() const override { return "image/x-tga;"; }

    // The signature is weak: besides a readable header, a file without a colour map must leave
    // the map's fields blank and the alpha bits must fit in a byte.
    bool Recognise(const uint8_t* head, size_t size) const override {
        if (size < kHeaderSize) return false;
        const STgaHeader header(head);
        return header.Problem().empty() && (header.mapType == 1 || header.mapLength == 0) &&
               (header.descriptor & kAlphaBits) <= 8;
    }

    bool Decode(CKitFile& file, CPicture& picture) const override {
        CByteReader reader(file);
        uint8_t raw[kHeaderSize];
        if (!ReadHeader(reader, raw, picture)) return false;
        const STgaHeader header(raw);
        // Create comes before the colour map and the rows because both are written straight into
        // the picture.
        if (!picture.Create(header.width, header.height, header.PictureBpp())) return false;
        if (header.Kind() == kGrey) picture.SetGrayPalette();

        // The id field sits between header and colour map and may be up to 255 bytes long; its
        // contents are not kept.
        reader.Skip(header.idLength);
        std::array<uint8_t, 256> mapAlpha{};
        if (header.mapType == 1) {
            // Either branch must consume the whole map, or the pixels would be read from the wrong
            // place. 256 entries of 15 bits take 256 * 2 = 512 bytes.
            if (header.Kind() == kColourMapped) mapAlpha = ReadColourMap(reader, header, picture);
            else reader.Skip(int64_t{header.mapLength} * ((header.mapEntryBits + 7) / 8));
        }

        // The channel must exist before the loop, which asks for the alpha row of every y it
        // stores.
        if (header.PixelsCarryAlpha()) picture.AlphaCreate();
        CTgaPixelSource source(reader, header.PixelBytes(), header.IsRunLength());
        std::vector<uint8_t> stored(size_t{header.width} * header.PixelBytes());
        const bool topDown = (header.descriptor & kTopToBottom) != 0;
        for (uint32_t row = 0; row < header.height; ++row) {
            source.Read(stored.data(), header.width);
            // In a top-down file of 100 rows, stored row 0 belongs to picture row 99.
            const uint32_t y = topDown ? header.height - 1u - row : row;
            StoreRow(header, stored.data(), picture, y, picture.AlphaGetPointer(0, y));
            // Tested after StoreRow, so the row in which the data ran out is still stored.
            if (reader.IsShort()) break;  // the rest stays blank
        }
        if (header.ColourMapCarriesAlpha()) AlphaFromColourMap(mapAlpha, picture);
        DropEmptyAlpha(picture);
        return true;
    }

    // Alpha counts only when some pixel has it, which only decoding finds.
    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        return RunFactsStep(error, [&](CPicture& picture) {
            CByteReader reader(file);
            uint8_t raw[kHeaderSize];
            if (!ReadHeader(reader, raw, picture)) return KHeaderFacts::kFailed;
            const STgaHeader header(raw);
            // These cases are left to a full decode; a header without alpha is answered from its
            // fields alone, with no pixel read.
            if (!FitsTheKit(header.width, header.height) || header.PixelsCarryAlpha() || header.ColourMapCarriesAlpha())
                return KHeaderFacts::kDecodeNeeded;
            facts.width = header.width;
            facts.height = header.height;
            facts.bpp = header.PictureBpp();
            return KHeaderFacts::kRead;
        });
    }

    bool CanEncode() const override { return true; }

    bool Encode(CKitFile& file, CPicture& picture) const override {
        if (!CheckSides(picture, kLargestSide, "A TGA picture")) return false;
        const uint32_t width = picture.GetWidth();
        const uint32_t height = picture.GetHeight();
        const bool alpha = HasAlpha(picture);
        // Alpha has no place beside one-byte indices here, so a palette picture with alpha is
        // written as 32-bit true colour.
        const bool mapped = picture.GetBpp() <= 8 && !alpha;
        const uint32_t pixelBytes = mapped ? 1 : alpha ? 4 : 3;

        CByteWriter writer(file);
        writer.Byte(0);  // no id field
        writer.Byte(mapped ? 1 : 0);
        // Gives type 9 (1 + 8) for a palette picture and 10 (2 + 8) for the others.
        writer.Byte(static_cast<uint8_t>((mapped ? kColourMapped : kTrueColour) | kRunLength));
        writer.Le16(0);
        writer.Le16(mapped ? picture.GetNumColors() : 0);
        writer.Byte(mapped ? 24 : 0);
        writer.Le16(0);  // origin
        writer.Le16(0);
        writer.Le16(width);
        writer.Le16(height);
        writer.Byte(static_cast<uint8_t>(pixelBytes * 8));
        // The low bits state 8 alpha bits for 32-bit pixels; with the direction bits clear, the
        // first row written is picture row 0.
        writer.Byte(alpha ? 8 : 0);  // bottom-left origin
        for (uint32_t i = 0; mapped && i < picture.GetNumColors(); ++i) {
            const RGBQUAD colour = picture.GetPaletteColor(static_cast<uint8_t>(i));
            const uint8_t entry[3] = {colour.rgbBlue, colour.rgbGreen, colour.rgbRed};
            writer.Bytes(entry, sizeof entry);
        }

        CRowReader rows(picture);
        std::vector<uint8_t> row(size_t{width} * pixelBytes), bgr(size_t{width} * 3), levels(width), indices(width);
        std::vector<uint32_t> values(width);
        for (uint32_t y = 0; y < height; ++y) {
            if (mapped) {
                // Pictures of fewer than 8 bits are widened to one index a byte, matching the
                // depth of 8 written in the header.
                UnpackIndices(picture.GetBits(y), picture.GetBpp(), width, row.data());
            } else if (alpha) {
                rows.ReadBgr(y, bgr.data());
                ReadAlphaRow(picture, y, levels.data(), indices.data());
                InterleaveAlpha(bgr.data(), levels.data(), width, row.data());
            } else {
                rows.ReadBgr(y, row.data());
            }
            // The packets end with the row, so rows can be encoded one after another without
            // carrying anything over.
            WriteRunLengthRow(writer, row.data(), width, pixelBytes, values);
        }
        return writer.Finish() || Fail(picture, kWriteFailedText);
    }

private:
    // The header of a picture this codec reads; false with the reason in picture.
    static bool ReadHeader(CByteReader& reader, uint8_t (&raw)[kHeaderSize], CPicture& picture) {
        reader.Bytes(raw, sizeof raw);
        // The length is tested before any field is parsed, so a cut header is reported as such and
        // not as an odd image type.
        if (reader.IsShort()) return Fail(picture, "The TGA header is truncated");
        const std::string problem = STgaHeader(raw).Problem();
        return problem.empty() || Fail(picture, problem);
    }
};

}  // namespace

const CCodec& TgaCodec() {
    static const CTgaCodec codec;
    return codec;
}
