// WBMP files (type 0): 1 bit per pixel, rows from the top, 1 white and 0 black. Pictures of other
// depths or colours are written by brightness: light pixels white, dark pixels black.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/codecs/byte_io.h"
#include "kit/codecs/codec.h"
#include "kit/op_support.h"
#include "kit/picture.h"

namespace {

constexpr uint32_t kFieldBytes = 4;  // 28 bits, more than any picture side the kit allows
constexpr uint32_t kLongestHeader = 2 + 2 * kFieldBytes;
constexpr uint8_t kMoreBytes = 0x80;
constexpr uint8_t kWhiteFrom = 128;  // grey level from which a pixel is written white

struct SWbmpHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t size = 0;  // bytes
    uint32_t Stride() const { return (width + 7) / 8; }
    uint64_t FileSize() const { return size + uint64_t{Stride()} * height; }
};

// A multi-byte integer: 7 bits a byte, most significant first, the top bit set on all but the last.
bool ParseField(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
    value = 0;
    for (uint32_t i = 0; i < kFieldBytes && p < end; ++i) {
        const uint8_t byte = *p++;
        if (i == 0 && byte == kMoreBytes) return false;  // a redundant leading zero group
        value = (value << 7) | (byte & 0x7Fu);
        if (!(byte & kMoreBytes)) return true;
    }
    return false;
}

// Type 0 with a plain fixed header (no extension headers) and sides greater than zero.
bool ParseFields(const uint8_t* head, size_t size, SWbmpHeader& header) {
    if (size < 4 || head[0] != 0 || head[1] != 0) return false;
    const uint8_t* p = head + 2;
    const uint8_t* end = head + size;
    if (!ParseField(p, end, header.width) || !ParseField(p, end, header.height)) return false;
    header.size = static_cast<uint32_t>(p - head);
    return header.width > 0 && header.height > 0;
}

// A header as above with a size the kit can hold.
bool ParseHeader(const uint8_t* head, size_t size, SWbmpHeader& header) {
    return ParseFields(head, size, header) && header.width <= kMaxDimension && header.height <= kMaxDimension;
}

void WriteField(CByteWriter& writer, uint32_t value) {
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) shift -= 7;
    for (; shift > 0; shift -= 7) writer.Byte(static_cast<uint8_t>(kMoreBytes | ((value >> shift) & 0x7F)));
    writer.Byte(static_cast<uint8_t>(value & 0x7F));
}

class CWbmpCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_WBMP; }
    const char* Name() const override { return "WBMP"; }
    const char* FilterName() const override { return "WBMP files"; }
    const char* Patterns() const override { return "*.wbmp"; }
    const char* MimeTypes() const override { return "image/vnd.wap.wbmp;"; }

    // The signature is weak: the header must parse and the file must not be shorter than the
    // head already seen.
    bool Recognise(const uint8_t* head, size_t size) const override {
        SWbmpHeader header;
        return ParseHeader(head, size, header) && header.FileSize() >= size;
    }

    bool Decode(CKitFile& file, CPicture& picture) const override {
        CByteReader reader(file);
        SWbmpHeader header;
        if (!ReadHeader(reader, header, picture)) return false;
        if (!picture.Create(header.width, header.height, 1)) return false;
        picture.SetPaletteColor(1, RGBQUAD{255, 255, 255, 0});
        reader.Seek(header.size);
        for (uint32_t row = 0; row < header.height; ++row) {
            reader.Bytes(picture.GetBits(header.height - 1 - row), header.Stride());
            if (reader.IsShort()) break;  // the rest stays black
        }
        return true;
    }

    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        return RunFactsStep(error, [&](CPicture& picture) {
            CByteReader reader(file);
            SWbmpHeader header;
            if (!ReadHeader(reader, header, picture)) return KHeaderFacts::kFailed;
            if (!FitsTheKit(header.width, header.height)) return KHeaderFacts::kDecodeNeeded;
            facts.width = header.width;
            facts.height = header.height;
            facts.bpp = 1;
            return KHeaderFacts::kRead;
        });
    }

    bool CanEncode() const override { return true; }

    bool Encode(CKitFile& file, CPicture& picture) const override {
        const uint32_t width = picture.GetWidth();
        const uint32_t height = picture.GetHeight();
        CByteWriter writer(file);
        writer.Byte(0);  // type
        writer.Byte(0);  // fixed header
        WriteField(writer, width);
        WriteField(writer, height);
        CRowReader rows(picture);
        std::vector<uint8_t> grey(width), bits((width + 7) / 8);
        for (uint32_t row = 0; row < height; ++row) {
            rows.ReadGrey(height - 1 - row, grey.data());
            std::fill(bits.begin(), bits.end(), 0);
            for (uint32_t x = 0; x < width; ++x)
                if (grey[x] >= kWhiteFrom) bits[x >> 3] = static_cast<uint8_t>(bits[x >> 3] | (0x80 >> (x & 7)));
            writer.Bytes(bits.data(), bits.size());
        }
        return writer.Finish() || Fail(picture, kWriteFailedText);
    }

private:
    static bool ReadHeader(CByteReader& reader, SWbmpHeader& header, CPicture& picture) {
        uint8_t head[kLongestHeader];
        reader.Bytes(head, sizeof head);
        if (!ParseFields(head, sizeof head, header)) return Fail(picture, "Not a WBMP file of type 0");
        if (ParseHeader(head, sizeof head, header)) return true;
        const std::string largest = std::to_string(kMaxDimension);
        return Fail(picture, "The WBMP picture is too large (" + std::to_string(header.width) + " x " +
                                 std::to_string(header.height) + "); a side may be at most " + largest + " pixels");
    }
};

}  // namespace

const CCodec& WbmpCodec() {
    static const CWbmpCodec codec;
    return codec;
}
