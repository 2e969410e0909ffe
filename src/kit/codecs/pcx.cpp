// PCX files: 1-bit planes (2 to 16 colours), 2, 4 and 8-bit indices, 8-bit red, green, blue
// (and alpha) planes; run-length encoded scan lines.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kit/codecs/byte_io.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/codec_support.h"
#include "kit/picture.h"

namespace {

constexpr uint32_t kHeaderSize = 128;
constexpr uint8_t kManufacturer = 0x0A;
constexpr uint8_t kVersion = 5;
constexpr uint8_t kRunLengthEncoding = 1;
constexpr uint32_t kHeaderPaletteOffset = 16;
constexpr uint32_t kHeaderPaletteEntries = 16;
constexpr uint8_t kPaletteMarker = 0x0C;  // before the 256-colour palette at the end of the file
constexpr uint32_t kTrailingPaletteSize = 1 + 256 * 3;
constexpr uint8_t kRunMark = 0xC0;
constexpr uint8_t kLongestRun = 0x3F;
constexpr uint32_t kLargestSide = 65536;

struct SPcxHeader {
    uint8_t version = 0;
    uint8_t encoding = 0;
    uint8_t bits = 0;  // per pixel and plane
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t xdpi = 0;
    uint16_t ydpi = 0;
    uint8_t planes = 0;
    uint16_t lineBytes = 0;  // per plane

    // raw holds the whole header.
    explicit SPcxHeader(const uint8_t* raw)
        : version(raw[1]),
          encoding(raw[2]),
          bits(raw[3]),
          width(GetLe16(raw + 8) - GetLe16(raw + 4) + 1u),
          height(GetLe16(raw + 10) - GetLe16(raw + 6) + 1u),
          xdpi(GetLe16(raw + 12)),
          ydpi(GetLe16(raw + 14)),
          planes(raw[65]),
          lineBytes(GetLe16(raw + 66)) {}

    // The marker and a picture window whose right and top edges do not lie before the left and bottom.
    static bool Starts(const uint8_t* raw) {
        return raw[0] == kManufacturer && GetLe16(raw + 8) >= GetLe16(raw + 4) && GetLe16(raw + 10) >= GetLe16(raw + 6);
    }

    // Depth of the picture the file becomes; 0 for layouts this codec does not read.
    uint32_t PictureBpp() const {
        if (bits == 1 && planes == 1) return 1;
        if ((bits == 1 && planes >= 2 && planes <= 4) || (bits == 2 && planes == 1) || (bits == 4 && planes == 1))
            return 4;
        if (bits == 8 && planes == 1) return 8;
        if (bits == 8 && (planes == 3 || planes == 4)) return 24;
        return 0;
    }
    bool HasAlphaPlane() const { return bits == 8 && planes == 4; }
};

RGBQUAD HeaderColour(const uint8_t* raw, uint32_t index) {
    const uint8_t* rgb = raw + kHeaderPaletteOffset + 3 * index;
    return RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
}

void ReadPalette(const uint8_t* raw, CByteReader& reader, CPicture& picture) {
    if (picture.GetBpp() == 8) {
        // The 256 colours follow the pixels; grey levels when they are missing.
        const int64_t at = reader.Size() - kTrailingPaletteSize;
        uint8_t palette[kTrailingPaletteSize];
        if (at >= kHeaderSize) {
            reader.Seek(at);
            reader.Bytes(palette, sizeof palette);
        }
        if (at < kHeaderSize || palette[0] != kPaletteMarker) {
            picture.SetGrayPalette();
            return;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            const uint8_t* rgb = palette + 1 + 3 * i;
            picture.SetPaletteColor(static_cast<uint8_t>(i), RGBQUAD{rgb[2], rgb[1], rgb[0], 0});
        }
        return;
    }
    if (picture.GetBpp() == 1 && HeaderColour(raw, 0) == HeaderColour(raw, 1)) {
        picture.SetPaletteColor(1, RGBQUAD{255, 255, 255, 0});  // writers often leave a mono palette blank
        return;
    }
    const uint32_t entries = std::min(picture.GetNumColors(), kHeaderPaletteEntries);
    for (uint32_t i = 0; i < entries; ++i) picture.SetPaletteColor(static_cast<uint8_t>(i), HeaderColour(raw, i));
}

// Decodes the run-length stream into scan lines; a run may carry on into the next line.
class CPcxLineSource {
public:
    CPcxLineSource(CByteReader& reader, bool encoded) : m_reader(reader), m_encoded(encoded) {}

    void Read(uint8_t* out, size_t count) {
        if (!m_encoded) {
            m_reader.Bytes(out, count);
            return;
        }
        while (count > 0) {
            if (m_left > 0) {
                const size_t n = std::min<size_t>(m_left, count);
                std::fill_n(out, n, m_value);
                out += n;
                count -= n;
                m_left -= static_cast<uint32_t>(n);
                continue;
            }
            const uint8_t byte = m_reader.Byte();
            if ((byte & kRunMark) == kRunMark) {
                m_left = byte & kLongestRun;
                m_value = m_reader.Byte();
            } else {
                *out++ = byte;
                --count;
            }
        }
    }

private:
    CByteReader& m_reader;
    bool m_encoded;
    uint32_t m_left = 0;
    uint8_t m_value = 0;
};

// One scan line (all planes, each lineBytes long) into picture row y.
void StoreLine(const SPcxHeader& header, const uint8_t* line, uint32_t lineBytes, CPicture& picture, uint32_t y,
               std::vector<uint8_t>& indices) {
    const uint32_t width = picture.GetWidth();
    uint8_t* dst = picture.GetBits(y);
    if (header.planes == 1 && header.bits != 2) {  // 1, 4 and 8 bits are stored as the picture stores them
        std::copy_n(line, std::min(lineBytes, picture.GetRowStride()), dst);
        return;
    }
    if (header.bits == 2) {
        UnpackIndices(line, 2, width, indices.data());
    } else if (header.bits == 1) {
        std::fill(indices.begin(), indices.end(), 0);
        for (uint32_t plane = 0; plane < header.planes; ++plane) {
            const uint8_t* bits = line + size_t{plane} * lineBytes;
            for (uint32_t x = 0; x < width; ++x)
                indices[x] = static_cast<uint8_t>(indices[x] | (((bits[x >> 3] >> (7 - (x & 7))) & 1) << plane));
        }
    } else {  // red, green, blue and maybe alpha planes of 8 bits
        const uint8_t* red = line;
        const uint8_t* green = line + lineBytes;
        const uint8_t* blue = line + 2 * size_t{lineBytes};
        for (uint32_t x = 0; x < width; ++x) {
            dst[3 * x] = blue[x];
            dst[3 * x + 1] = green[x];
            dst[3 * x + 2] = red[x];
        }
        if (uint8_t* alpha = picture.AlphaGetPointer(0, y)) std::copy_n(line + 3 * size_t{lineBytes}, width, alpha);
        return;
    }
    PackIndices(indices.data(), width, 4, dst);
}

// Writes one plane of a scan line as runs of at most 63 bytes; bytes that look like a run mark
// always go in a run.
void WriteRunLengthLine(CByteWriter& writer, const uint8_t* bytes, uint32_t count) {
    uint32_t start = 0;
    while (start < count) {
        uint32_t run = 1;
        while (start + run < count && run < kLongestRun && bytes[start + run] == bytes[start]) ++run;
        if (run > 1 || (bytes[start] & kRunMark) == kRunMark) writer.Byte(static_cast<uint8_t>(kRunMark | run));
        writer.Byte(bytes[start]);
        start += run;
    }
}

class CPcxCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_PCX; }
    const char* Name() const override { return "PCX"; }
    const char* FilterName() const override { return "PCX files"; }
    const char* Patterns() const override { return "*.pcx"; }
    const char* MimeTypes() const override { return "image/x-pcx;"; }

    bool Recognise(const uint8_t* head, size_t size) const override {
        if (size < 16 || !SPcxHeader::Starts(head)) return false;
        const uint8_t version = head[1], encoding = head[2], bits = head[3];
        return version <= kVersion && version != 1 && encoding <= kRunLengthEncoding &&
               (bits == 1 || bits == 2 || bits == 4 || bits == 8);
    }

    bool Decode(CKitFile& file, CPicture& picture) const override {
        CByteReader reader(file);
        uint8_t raw[kHeaderSize];
        if (!ReadHeader(reader, raw, picture)) return false;
        const SPcxHeader header(raw);
        const uint32_t bpp = header.PictureBpp();
        if (!picture.Create(header.width, header.height, bpp)) return false;
        if (bpp <= 8) ReadPalette(raw, reader, picture);
        if (header.HasAlphaPlane()) picture.AlphaCreate();
        if (header.xdpi > 0) picture.SetXDPI(header.xdpi);
        if (header.ydpi > 0) picture.SetYDPI(header.ydpi);

        // Some writers give a line length too short for the width; the width wins.
        const uint32_t lineBytes = std::max<uint32_t>(header.lineBytes, (header.width * header.bits + 7) / 8);
        std::vector<uint8_t> line(size_t{lineBytes} * header.planes), indices(header.width);
        reader.Seek(kHeaderSize);
        CPcxLineSource source(reader, header.encoding == kRunLengthEncoding);
        for (uint32_t row = 0; row < header.height; ++row) {
            source.Read(line.data(), line.size());
            StoreLine(header, line.data(), lineBytes, picture, header.height - 1 - row, indices);
            if (reader.IsShort()) break;  // writers often cut the stream short; the rest stays blank
        }
        DropEmptyAlpha(picture);
        return true;
    }

    // Alpha counts only when some pixel has it, which only decoding finds.
    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        return RunFactsStep(error, [&](CPicture& picture) {
            CByteReader reader(file);
            uint8_t raw[kHeaderSize];
            if (!ReadHeader(reader, raw, picture)) return KHeaderFacts::kFailed;
            const SPcxHeader header(raw);
            if (!FitsTheKit(header.width, header.height) || header.HasAlphaPlane()) return KHeaderFacts::kDecodeNeeded;
            facts.width = header.width;
            facts.height = header.height;
            facts.bpp = header.PictureBpp();
            if (header.xdpi > 0) facts.xdpi = header.xdpi;
            if (header.ydpi > 0) facts.ydpi = header.ydpi;
            return KHeaderFacts::kRead;
        });
    }

    bool CanEncode() const override { return true; }

    // 1 bit as one plane, 4 bits as four 1-bit planes, 8 bits with the 256-colour palette, 24 bits
    // as three planes. An alpha plane has no place in the file that readers agree on and is dropped.
    bool Encode(CKitFile& file, CPicture& picture) const override {
        if (!CheckSides(picture, kLargestSide, "A PCX picture")) return false;
        const uint32_t width = picture.GetWidth();
        const uint32_t height = picture.GetHeight();
        const uint32_t bpp = picture.GetBpp();
        const uint8_t bits = bpp == 4 ? 1 : bpp == 24 ? 8 : static_cast<uint8_t>(bpp);
        const uint8_t planes = bpp == 4 ? 4 : bpp == 24 ? 3 : 1;
        const uint32_t lineBytes = ((width * bits + 7) / 8 + 1) & ~1u;  // even

        CByteWriter writer(file);
        writer.Byte(kManufacturer);
        writer.Byte(kVersion);
        writer.Byte(kRunLengthEncoding);
        writer.Byte(bits);
        writer.Le32(0);  // left, bottom
        writer.Le16(width - 1);
        writer.Le16(height - 1);
        writer.Le16(static_cast<uint32_t>(std::clamp(picture.GetXDPI(), 0L, 0xFFFFL)));
        writer.Le16(static_cast<uint32_t>(std::clamp(picture.GetYDPI(), 0L, 0xFFFFL)));
        for (uint32_t i = 0; i < kHeaderPaletteEntries; ++i) {
            const RGBQUAD colour = bpp <= 4 ? picture.GetPaletteColor(static_cast<uint8_t>(i)) : RGBQUAD{};
            writer.Byte(colour.rgbRed);
            writer.Byte(colour.rgbGreen);
            writer.Byte(colour.rgbBlue);
        }
        writer.Byte(0);
        writer.Byte(planes);
        writer.Le16(lineBytes);
        writer.Le16(1);  // colour palette
        writer.Fill(0, kHeaderSize - 70);

        std::vector<uint8_t> plane(lineBytes), indices(width);
        for (uint32_t row = 0; row < height; ++row) {
            const uint8_t* src = picture.GetBits(height - 1 - row);
            if (planes == 1) {
                std::fill(std::copy_n(src, (width * bits + 7) / 8, plane.begin()), plane.end(), 0);
                WriteRunLengthLine(writer, plane.data(), lineBytes);
                continue;
            }
            if (bpp == 4) UnpackIndices(src, 4, width, indices.data());
            for (uint32_t p = 0; p < planes; ++p) {
                std::fill(plane.begin(), plane.end(), 0);
                for (uint32_t x = 0; x < width; ++x) {
                    if (bpp == 24) plane[x] = src[3 * x + 2 - p];
                    else if ((indices[x] >> p) & 1)
                        plane[x >> 3] = static_cast<uint8_t>(plane[x >> 3] | (0x80 >> (x & 7)));
                }
                WriteRunLengthLine(writer, plane.data(), lineBytes);
            }
        }
        if (bpp == 8) {
            writer.Byte(kPaletteMarker);
            for (uint32_t i = 0; i < 256; ++i) {
                const RGBQUAD colour = picture.GetPaletteColor(static_cast<uint8_t>(i));
                writer.Byte(colour.rgbRed);
                writer.Byte(colour.rgbGreen);
                writer.Byte(colour.rgbBlue);
            }
        }
        return writer.Finish() || Fail(picture, kWriteFailedText);
    }

private:
    // The header of a picture this codec reads; false with the reason in picture.
    static bool ReadHeader(CByteReader& reader, uint8_t (&raw)[kHeaderSize], CPicture& picture) {
        reader.Bytes(raw, sizeof raw);
        if (reader.IsShort()) return Fail(picture, "The PCX header is truncated");
        if (!SPcxHeader::Starts(raw)) return Fail(picture, "Not a PCX file");
        const SPcxHeader header(raw);
        if (header.encoding > kRunLengthEncoding)
            return Fail(picture, "Unsupported PCX encoding " + std::to_string(header.encoding));
        if (header.PictureBpp() == 0)
            return Fail(picture, "Unsupported PCX layout: " + std::to_string(header.bits) + " bits in " +
                                     std::to_string(header.planes) + " planes");
        return true;
    }
};

}  // namespace

const CCodec& PcxCodec() {
    static const CPcxCodec codec;
    return codec;
}
