#include "kit/codecs/gif_code_width.h"

#include <algorithm>
#include <array>

#include "kit/picture.h"

namespace {

constexpr uint32_t kMaxCodeBits = 12;
constexpr uint32_t kMaxCodes = 1u << kMaxCodeBits;
constexpr uint32_t kWidestInitialSize = 11;
constexpr uint8_t kNarrowSize = 8;
constexpr uint32_t kNarrowClear = 1u << kNarrowSize;
// A clear before the table reaches 512 entries keeps every rewritten code 9 bits wide.
constexpr uint32_t kLiteralsPerClear = 250;
constexpr size_t kScreenDescriptorEnd = 13;
constexpr size_t kImageDescriptorSize = 10;
constexpr uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
// The rewritten frames together hold no more than this many pixels: a few bytes of codes can stand
// for millions of pixels, and the rewrite keeps them all at once.
constexpr uint64_t kMaxNarrowedPixels = uint64_t{1} << 27;

// Walks the file's blocks; every read is checked against the end.
class CBlockCursor {
public:
    explicit CBlockCursor(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Has(size_t count) const { return m_position + count <= m_bytes.size(); }
    uint8_t At(size_t offset) const { return m_bytes[m_position + offset]; }
    size_t Position() const { return m_position; }
    void Advance(size_t count) { m_position += count; }

    // Appends the data of a run of sub-blocks to data (when given); false when the run is cut short.
    bool SubBlocks(std::vector<uint8_t>* data) {
        for (;;) {
            if (!Has(1)) return false;
            const size_t length = At(0);
            if (!Has(1 + length)) return false;
            if (data)
                data->insert(data->end(), m_bytes.begin() + long(m_position) + 1,
                             m_bytes.begin() + long(m_position + 1 + length));
            Advance(1 + length);
            if (length == 0) return true;
        }
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

// Pixel indices of LZW data with the given initial code size; false on a code the table does not
// hold or an index beyond 8 bits. Stops at the end code, at the end of the data or once count
// pixels are there.
bool DecodeCodes(const std::vector<uint8_t>& data, uint32_t initialSize, size_t count, std::vector<uint8_t>& pixels) {
    const uint32_t clear = 1u << initialSize, end = clear + 1;
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{};
    std::array<uint8_t, kMaxCodes> firstOf{};
    std::array<uint8_t, kMaxCodes> reversed{};
    uint32_t width = initialSize + 1, next = clear + 2, previous = kMaxCodes;
    uint64_t bits = 0;
    uint32_t held = 0;
    size_t in = 0;
    while (pixels.size() < count) {
        while (held < width && in < data.size()) {
            bits |= uint64_t{data[in++]} << held;
            held += 8;
        }
        if (held < width) return true;
        const auto code = static_cast<uint32_t>(bits & ((1u << width) - 1));
        bits >>= width;
        held -= width;
        if (code == clear) {
            width = initialSize + 1;
            next = clear + 2;
            previous = kMaxCodes;
            continue;
        }
        if (code == end) return true;
        if (previous == kMaxCodes) {
            if (code > 0xFF) return false;
            pixels.push_back(static_cast<uint8_t>(code));
            firstOf[code] = static_cast<uint8_t>(code);
            previous = code;
            continue;
        }
        if (code > next || (code >= clear && code < clear + 2)) return false;
        // The string of code, read backwards along its prefixes; the code not yet in the table
        // is the previous string and its own first value.
        size_t length = 0;
        uint32_t walk = code == next ? previous : code;
        if (code == next) reversed[length++] = firstOf[previous];
        while (walk >= clear) {
            reversed[length++] = suffix[walk];
            walk = prefix[walk];
        }
        if (walk > 0xFF) return false;
        reversed[length++] = static_cast<uint8_t>(walk);
        const uint8_t first = static_cast<uint8_t>(walk);
        for (size_t i = length; i > 0 && pixels.size() < count; --i) pixels.push_back(reversed[i - 1]);
        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(previous);
            suffix[next] = first;
            firstOf[next] = firstOf[previous];
            ++next;
            if (next == (1u << width) && width < kMaxCodeBits) ++width;
        }
        firstOf[code] = first;
        previous = code;
    }
    return true;
}

// The pixels as 8-bit LZW data in sub-blocks: literal codes only, cleared before the table widens them.
void EncodeNarrow(const std::vector<uint8_t>& pixels, std::vector<uint8_t>& out) {
    std::vector<uint8_t> data;
    uint64_t bits = 0;
    uint32_t held = 0;
    auto put = [&](uint32_t code) {
        bits |= uint64_t{code} << held;
        held += kNarrowSize + 1;
        while (held >= 8) {
            data.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            held -= 8;
        }
    };
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % kLiteralsPerClear == 0) put(kNarrowClear);
        put(pixels[i]);
    }
    put(kNarrowClear + 1);
    if (held > 0) data.push_back(static_cast<uint8_t>(bits));
    out.push_back(kNarrowSize);
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t length = std::min<size_t>(255, data.size() - at);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + length));
    }
    out.push_back(0);
}

size_t ColourTableSize(uint8_t flags) { return (flags & 0x80) ? 3 * (size_t{2} << (flags & 7)) : 0; }

}  // namespace

bool NarrowGifCodes(const std::vector<uint8_t>& file, std::vector<uint8_t>& narrowed) {
    CBlockCursor cursor(file);
    if (!cursor.Has(kScreenDescriptorEnd)) return false;
    const size_t header = kScreenDescriptorEnd + ColourTableSize(file[10]);
    if (!cursor.Has(header)) return false;
    cursor.Advance(header);
    std::vector<uint8_t> out(file.begin(), file.begin() + long(header));
    bool rewrote = false;
    uint64_t rewrittenPixels = 0;
    while (cursor.Has(1) && cursor.At(0) != kTrailer) {
        const size_t start = cursor.Position();
        if (cursor.At(0) == kExtension) {
            if (!cursor.Has(2)) return false;
            cursor.Advance(2);
            if (!cursor.SubBlocks(nullptr)) return false;
            out.insert(out.end(), file.begin() + long(start), file.begin() + long(cursor.Position()));
            continue;
        }
        if (cursor.At(0) != kImage || !cursor.Has(kImageDescriptorSize + 1)) return false;
        const size_t width = cursor.At(5) | size_t{cursor.At(6)} << 8;
        const size_t height = cursor.At(7) | size_t{cursor.At(8)} << 8;
        const size_t descriptor = kImageDescriptorSize + ColourTableSize(cursor.At(9));
        if (!cursor.Has(descriptor + 1)) return false;
        out.insert(out.end(), file.begin() + long(start), file.begin() + long(start + descriptor));
        cursor.Advance(descriptor);
        const uint32_t initialSize = cursor.At(0);
        if (initialSize <= kNarrowSize) {
            const size_t dataStart = cursor.Position();
            cursor.Advance(1);
            if (!cursor.SubBlocks(nullptr)) return false;
            out.insert(out.end(), file.begin() + long(dataStart), file.begin() + long(cursor.Position()));
            continue;
        }
        rewrittenPixels += uint64_t{width} * height;
        if (initialSize > kWidestInitialSize || rewrittenPixels > kMaxNarrowedPixels) return false;
        cursor.Advance(1);
        std::vector<uint8_t> data, pixels;
        if (!cursor.SubBlocks(&data) || !DecodeCodes(data, initialSize, width * height, pixels)) return false;
        EncodeNarrow(pixels, out);
        rewrote = true;
    }
    out.push_back(kTrailer);
    if (rewrote) narrowed = std::move(out);
    return rewrote;
}
