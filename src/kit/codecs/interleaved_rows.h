#pragma once
// Rows of interleaved samples, top row first, as the WebP and HEIF libraries take and give them.
#include <cstdint>
#include <vector>

#include "kit/pixel_rows.h"

class CPicture;

enum class KInterleaved { kBgr, kBgra, kRgb, kRgba };

constexpr uint32_t BytesPerPixel(KInterleaved layout) {
    return layout == KInterleaved::kBgra || layout == KInterleaved::kRgba ? 4 : 3;
}
constexpr bool HasAlphaSample(KInterleaved layout) { return BytesPerPixel(layout) == 4; }

// Whether writing the picture needs an alpha sample: an alpha plane, palette alpha or a transparent
// palette entry, which a format without palettes can only keep as alpha.
bool NeedsAlphaSample(const CPicture& picture);

// Reads any picture's rows as interleaved samples; alpha levels come from the plane, the palette's
// alpha or the transparent entry, else are opaque.
class CInterleavedRowReader {
public:
    CInterleavedRowReader(const CPicture& picture, KInterleaved layout);
    // Row counted from the top; out holds width * BytesPerPixel(layout) bytes.
    void Read(uint32_t row, uint8_t* out);

private:
    void ReadAlpha(uint32_t y);

    const CPicture& m_picture;
    const KInterleaved m_layout;
    CRowReader m_reader;
    std::vector<uint8_t> m_bgr;
    std::vector<uint8_t> m_alpha;
    std::vector<uint8_t> m_indices;
};

// Stores a row (counted from the top) of interleaved samples into a 24-bit picture; alpha goes to
// its alpha plane, which must exist when the layout has alpha.
void StoreInterleavedRow(CPicture& picture, uint32_t row, const uint8_t* in, KInterleaved layout);
