/*
 * Converts between the picture's bottom-up rows and interleaved rows counted from the top, in both
 * directions. CInterleavedRowReader fetches a row's colours as BGR, has ReadAlpha fill the
 * matching alpha levels, and merges both in the sample order of the layout. StoreInterleavedRow
 * goes the other way and writes straight into the picture's rows and alpha plane.
 */
#include "kit/codecs/interleaved_rows.h"

#include <algorithm>

#include "kit/picture.h"

namespace {

bool IsRgbOrder(KInterleaved layout) { return layout == KInterleaved::kRgb || layout == KInterleaved::kRgba; }

}  // namespace

bool NeedsAlphaSample(const CPicture& picture) {
    return picture.AlphaIsValid() ||
           (picture.GetBpp() <= 8 && (picture.AlphaPaletteIsEnabled() || picture.IsTransparent()));
}

CInterleavedRowReader::CInterleavedRowReader(const CPicture& picture, KInterleaved layout)
    : m_picture(picture), m_layout(layout), m_reader(picture) {
    const uint32_t width = picture.GetWidth();
    m_bgr.resize(size_t{width} * 3);
    if (!HasAlphaSample(layout)) return;
    // Opaque from the start: ReadAlpha leaves these values alone for pictures above 8 bits that
    // have no alpha plane.
    m_alpha.assign(width, 255);
    m_indices.resize(width);
}

void CInterleavedRowReader::Read(uint32_t row, uint8_t* out) {
    const uint32_t width = m_picture.GetWidth();
    // Picture rows count from the bottom: in a picture 100 rows high, row 0 is y 99.
    const uint32_t y = m_picture.GetHeight() - 1 - row;
    m_reader.ReadBgr(y, m_bgr.data());
    if (HasAlphaSample(m_layout)) ReadAlpha(y);
    const bool swap = IsRgbOrder(m_layout);
    const uint32_t step = BytesPerPixel(m_layout);
    const uint8_t* bgr = m_bgr.data();
    for (uint32_t x = 0; x < width; ++x, bgr += 3, out += step) {
        out[0] = swap ? bgr[2] : bgr[0];
        out[1] = bgr[1];
        out[2] = swap ? bgr[0] : bgr[2];
        if (step == 4) out[3] = m_alpha[x];
    }
}

void CInterleavedRowReader::ReadAlpha(uint32_t y) {
    const uint32_t width = m_picture.GetWidth();
    // The plane comes first, then palette alpha, then the transparent entry; the first one present
    // decides alone.
    if (const uint8_t* plane = m_picture.AlphaGetPointer(0, y)) {
        std::copy_n(plane, width, m_alpha.data());
        return;
    }
    if (m_picture.GetBpp() > 8) return;  // opaque
    UnpackIndices(m_picture.GetBits(y), m_picture.GetBpp(), width, m_indices.data());
    const bool paletteAlpha = m_picture.AlphaPaletteIsEnabled();
    const long transparent = m_picture.GetTransIndex();
    for (uint32_t x = 0; x < width; ++x)
        m_alpha[x] = paletteAlpha                  ? m_picture.GetPaletteColor(m_indices[x]).rgbReserved
                     : m_indices[x] == transparent ? uint8_t{0}
                                                   : uint8_t{255};
}

void StoreInterleavedRow(CPicture& picture, uint32_t row, const uint8_t* in, KInterleaved layout) {
    const uint32_t width = picture.GetWidth();
    const uint32_t y = picture.GetHeight() - 1 - row;
    uint8_t* bgr = picture.GetBits(y);
    // Stays null for layouts without alpha, so the loop then leaves any alpha plane untouched.
    uint8_t* alpha = HasAlphaSample(layout) ? picture.AlphaGetPointer(0, y) : nullptr;
    const bool swap = IsRgbOrder(layout);
    const uint32_t step = BytesPerPixel(layout);
    for (uint32_t x = 0; x < width; ++x, bgr += 3, in += step) {
        bgr[0] = swap ? in[2] : in[0];
        bgr[1] = in[1];
        bgr[2] = swap ? in[0] : in[2];
        if (alpha) alpha[x] = in[3];
    }
}
