#include "kit/codecs/png_chunks.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "kit/metadata.h"

namespace {

constexpr uint32_t kLargestLength = 0x7FFFFFFF;
constexpr std::string_view kXmpKeyword("XML:com.adobe.xmp", 18);  // with its terminating zero

uint32_t GetBe32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

bool IsType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Critical chunks have an upper-case first letter; one out of place ends libpng's reading.
bool IsCritical(const uint8_t* type) { return (type[0] & 0x20) == 0; }

bool IsText(const uint8_t* type) { return IsType(type, "tEXt") || IsType(type, "zTXt") || IsType(type, "iTXt"); }

// A chunk's data when its CRC holds; libpng drops an ancillary chunk whose CRC does not.
bool ReadChunkData(CKitFile& file, const uint8_t* type, uint32_t length, std::vector<uint8_t>& data, bool& intact) {
    constexpr int64_t kCrcBytes = 4;
    if (int64_t{length} + kCrcBytes > file.Size() - file.Tell()) return false;  // more than the file holds
    data.resize(length);
    uint8_t stored[4];
    if (!file.ReadExact(data.data(), length) || !file.ReadExact(stored, sizeof stored)) return false;
    uLong crc = crc32(0, type, 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(length));
    intact = crc == GetBe32(stored);
    return true;
}

// An eXIf block as libpng takes it: at least two bytes, which name the byte order.
bool IsExifBlock(const std::vector<uint8_t>& data) {
    return data.size() >= 2 && (data[0] == 'I' || data[0] == 'M') && data[1] == data[0];
}

enum class KText { kOther, kXmp, kCompressedXmp };

// Whether a text chunk holds XMP, and its text (up to the first zero, as libpng hands it on).
KText ReadXmpText(const uint8_t* type, const std::vector<uint8_t>& data, std::string& text) {
    if (data.size() < kXmpKeyword.size() || std::memcmp(data.data(), kXmpKeyword.data(), kXmpKeyword.size()) != 0)
        return KText::kOther;
    size_t at = kXmpKeyword.size();
    if (IsType(type, "zTXt")) return KText::kCompressedXmp;
    if (IsType(type, "iTXt")) {
        // Compression flag and method, then language tag and translated keyword, each ending in a zero.
        if (at + 4 > data.size()) return KText::kOther;
        const uint8_t flag = data[at], method = data[at + 1];
        if (flag == 1 && method == 0) return KText::kCompressedXmp;
        if (flag != 0) return KText::kOther;
        at += 2;
        for (int field = 0; field < 2; ++field) {
            while (at < data.size() && data[at] != 0) ++at;
            ++at;
        }
        if (at > data.size()) return KText::kOther;
    }
    const auto* begin = reinterpret_cast<const char*>(data.data()) + at;
    text.assign(begin, strnlen(begin, data.size() - at));
    return KText::kXmp;
}

}  // namespace

bool ReadPngChunksAfterPixels(CKitFile& file, int64_t firstIdat, const SPngChunkLimits& limits,
                              SPictureMetadata& metadata) {
    if (!file.Seek(firstIdat, SEEK_SET)) return true;
    uint64_t textsLeft = limits.textChunksLeft;
    std::vector<uint8_t> data;
    while (true) {
        uint8_t header[8];
        if (!file.ReadExact(header, sizeof header)) return true;
        const uint32_t length = GetBe32(header);
        const uint8_t* type = header + 4;
        if (length > kLargestLength || IsType(type, "IEND")) return true;
        if (IsType(type, "IDAT") || !(IsType(type, "eXIf") || IsText(type))) {
            if (IsCritical(type) && !IsType(type, "IDAT")) return true;
            if (!file.Seek(int64_t{length} + 4, SEEK_CUR)) return true;
            continue;
        }
        if (length > limits.largestChunk) return false;
        if (IsText(type) && limits.textChunksLeft > 0 && textsLeft-- <= 2) return false;
        bool intact = false;
        if (!ReadChunkData(file, type, length, data, intact)) return true;
        if (!intact) continue;
        if (IsType(type, "eXIf")) {
            if (metadata.exif.empty() && IsExifBlock(data)) metadata.exif = data;
            continue;
        }
        std::string text;
        switch (ReadXmpText(type, data, text)) {
        case KText::kOther: break;
        case KText::kXmp: metadata.xmp = std::move(text); break;
        case KText::kCompressedXmp: return false;
        }
    }
}
