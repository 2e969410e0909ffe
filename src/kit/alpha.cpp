// Alpha channel operations: filling, inverting, splitting off and stripping against the
// background colour. The plane accessors live with the picture's core.
#include <algorithm>
#include <array>

#include "kit/op_support.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

constexpr const char* kNoAlpha = "The picture has no alpha channel";

// Alpha values scaled by an opacity level.
std::array<uint8_t, 256> OpacityTable(uint8_t level) {
    std::array<uint8_t, 256> table{};
    for (int a = 0; a < 256; ++a) table[a] = static_cast<uint8_t>((a * level + 127) / 255);
    return table;
}

uint8_t Over(uint8_t colour, uint8_t background, uint8_t alpha) {
    return static_cast<uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255);
}

}  // namespace

bool CPicture::AlphaSet(uint8_t level) {
    if (!AlphaCreate()) {
        SetLastError("There is no picture");
        return false;
    }
    std::fill(m_alpha.begin(), m_alpha.end(), level);
    return true;
}

bool CPicture::AlphaSet(const CPicture& from) {
    if (!IsValid() || !from.IsValid()) {
        SetLastError("There is no picture");
        return false;
    }
    if (from.GetWidth() != m_width || from.GetHeight() != m_height) {
        SetLastError("The alpha picture differs in size");
        return false;
    }
    AlphaCreate();
    CRowReader reader(from);
    for (uint32_t y = 0; y < m_height; ++y) reader.ReadGrey(y, AlphaGetPointer(0, y));
    return true;
}

bool CPicture::AlphaInvert() {
    if (!AlphaIsValid()) {
        SetLastError(kNoAlpha);
        return false;
    }
    for (uint8_t& a : m_alpha) a = static_cast<uint8_t>(255 - a);
    return true;
}

bool CPicture::AlphaSplit(CPicture* dest) const {
    if (!AlphaIsValid()) {
        SetLastError(kNoAlpha);
        return false;
    }
    if (!dest) {
        SetLastError("No picture to split the alpha channel into");
        return false;
    }
    CPicture result;
    if (!StartGreyResult(*this, result)) return false;
    for (uint32_t y = 0; y < m_height; ++y) std::copy_n(AlphaGetPointer(0, y), m_width, result.GetBits(y));
    dest->Swap(result);
    return true;
}

bool CPicture::AlphaPaletteIsValid() const {
    return std::any_of(m_palette.begin(), m_palette.end(), [](RGBQUAD c) { return c.rgbReserved != 0; });
}

bool CPicture::AlphaStrip() {
    const bool paletteAlpha = AlphaPaletteIsValid();
    if (!AlphaIsValid() && !paletteAlpha) {
        SetLastError(kNoAlpha);
        return false;
    }
    const std::array<uint8_t, 256> opacity = OpacityTable(m_alpha_max);
    const RGBQUAD bk = m_bk_colour;
    if (!AlphaIsValid()) {
        // Only the palette carries alpha: blend its entries when it is in use, then clear it.
        for (RGBQUAD& c : m_palette) {
            if (m_alpha_palette_enabled) {
                const uint8_t a = opacity[c.rgbReserved];
                c = RGBQUAD{Over(c.rgbBlue, bk.rgbBlue, a), Over(c.rgbGreen, bk.rgbGreen, a),
                            Over(c.rgbRed, bk.rgbRed, a), 0};
            }
            c.rgbReserved = 0;
        }
    } else {
        // Blended colours need not be in the palette; raising the depth also folds palette alpha in.
        if (!IncreaseBpp(24)) return false;
        // Not cancellable: half a blend would spoil the picture.
        ParallelRows(m_height, [&](uint32_t begin, uint32_t end) {
            for (uint32_t y = begin; y < end; ++y) {
                uint8_t* p = GetBits(y);
                const uint8_t* alpha = AlphaGetPointer(0, y);
                for (uint32_t x = 0; x < m_width; ++x, p += 3) {
                    const uint8_t a = opacity[alpha[x]];
                    p[0] = Over(p[0], bk.rgbBlue, a);
                    p[1] = Over(p[1], bk.rgbGreen, a);
                    p[2] = Over(p[2], bk.rgbRed, a);
                }
            }
        });
        AlphaDelete();
    }
    m_alpha_palette_enabled = false;
    m_alpha_max = 255;
    return true;
}
