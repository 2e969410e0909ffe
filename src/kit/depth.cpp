// Colour depth: raising it, lowering it to the nearest palette colours with or without error
// diffusion, black-and-white dithering and the standard palettes.
#include <algorithm>
#include <array>
#include <optional>

#include "kit/nearest_colour.h"
#include "kit/op_support.h"
#include "kit/parallel.h"
#include "kit/picture.h"
#include "kit/pixel_rows.h"

namespace {

constexpr std::array<RGBQUAD, 16> kStandard16 = {{
    {0, 0, 0, 0},
    {0, 0, 128, 0},
    {0, 128, 0, 0},
    {0, 128, 128, 0},
    {128, 0, 0, 0},
    {128, 0, 128, 0},
    {128, 128, 0, 0},
    {192, 192, 192, 0},
    {128, 128, 128, 0},
    {0, 0, 255, 0},
    {0, 255, 0, 0},
    {0, 255, 255, 0},
    {255, 0, 0, 0},
    {255, 0, 255, 0},
    {255, 255, 0, 0},
    {255, 255, 255, 0},
}};

bool IsPaletteDepth(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8; }

uint32_t PackColour(RGBQUAD c) { return uint32_t{c.rgbRed} << 16 | uint32_t{c.rgbGreen} << 8 | c.rgbBlue; }

bool SameColour(const uint8_t* bgr, RGBQUAD c) {
    return bgr[0] == c.rgbBlue && bgr[1] == c.rgbGreen && bgr[2] == c.rgbRed;
}

// The distinct colours of a picture (and its transparent colour), in ascending order, when there
// are at most limit of them.
std::optional<std::vector<RGBQUAD>> DistinctColours(const CPicture& picture, size_t limit) {
    // Open addressing at a quarter load; 0 marks a free slot, so colours are stored plus one.
    std::vector<uint32_t> slots(limit * 4);
    std::vector<RGBQUAD> colours;
    auto add = [&](RGBQUAD c) {
        const uint32_t key = PackColour(c) + 1;
        size_t at = (key * 2654435761u) % slots.size();
        while (slots[at] != 0 && slots[at] != key) at = (at + 1) % slots.size();
        if (slots[at] == key) return true;
        if (colours.size() == limit) return false;
        slots[at] = key;
        colours.push_back(c);
        return true;
    };
    if (picture.IsTransparent()) {
        RGBQUAD trans = picture.GetTransColor();
        trans.rgbReserved = 0;
        add(trans);
    }
    CRowReader reader(picture);
    std::vector<uint8_t> bgr(size_t{picture.GetWidth()} * 3);
    for (uint32_t y = 0; y < picture.GetHeight(); ++y) {
        reader.ReadBgr(y, bgr.data());
        for (size_t i = 0; i < bgr.size(); i += 3)
            if (!add(RGBQUAD{bgr[i], bgr[i + 1], bgr[i + 2], 0})) return std::nullopt;
    }
    std::sort(colours.begin(), colours.end(), [](RGBQUAD a, RGBQUAD b) { return PackColour(a) < PackColour(b); });
    return colours;
}

// Rows of a picture as colours, or as greys written into all three channels. One per thread.
class CSourceRows {
public:
    CSourceRows(const CPicture& picture, bool grey) : m_reader(picture), m_grey(grey ? picture.GetWidth() : 0) {}
    void Read(uint32_t y, uint8_t* bgr) {
        if (m_grey.empty()) {
            m_reader.ReadBgr(y, bgr);
            return;
        }
        m_reader.ReadGrey(y, m_grey.data());
        for (size_t x = 0; x < m_grey.size(); ++x) bgr[3 * x] = bgr[3 * x + 1] = bgr[3 * x + 2] = m_grey[x];
    }

private:
    CRowReader m_reader;
    std::vector<uint8_t> m_grey;
};

// Where pixels of the transparent colour go; other pixels never map to that entry.
struct STransparentMapping {
    RGBQUAD colour;
    uint8_t index = 0;
};

// Maps every row of the source (its colours, or its greys) to the nearest entries of the result's
// palette. With diffusion the rounding error of each pixel is spread to its neighbours
// (Floyd-Steinberg, rows from the top); otherwise rows are mapped on all cores. The source
// carries the progress and the cancel flag.
bool MapRows(CPicture& source, bool grey, CPicture& result, bool diffuse,
             const std::optional<STransparentMapping>& trans) {
    const uint32_t width = result.GetWidth(), height = result.GetHeight();
    const RGBQUAD* palette = result.GetPalette();
    const CNearestColour nearest(palette, result.GetNumColors(), trans ? long{trans->index} : -1);
    auto isTransparent = [&trans](const uint8_t* bgr) { return trans && SameColour(bgr, trans->colour); };

    if (!diffuse) {
        return ParallelRows(
            height,
            [&](uint32_t begin, uint32_t end) {
                CSourceRows rows(source, grey);
                std::vector<uint8_t> bgr(size_t{width} * 3), indices(width);
                for (uint32_t y = begin; y < end; ++y) {
                    rows.Read(y, bgr.data());
                    for (uint32_t x = 0; x < width; ++x) {
                        const uint8_t* p = &bgr[size_t{x} * 3];
                        indices[x] = isTransparent(p) ? trans->index : nearest.Find(p[2], p[1], p[0]);
                    }
                    PackIndices(indices.data(), width, result.GetBpp(), result.GetBits(y));
                }
            },
            &source);
    }

    // Errors are kept sixteen times too large, one guard pixel at each end of the row.
    std::vector<int> errorHere((size_t{width} + 2) * 3), errorBelow(errorHere.size());
    CSourceRows rows(source, grey);
    std::vector<uint8_t> bgr(size_t{width} * 3), indices(width);
    for (uint32_t done = 0; done < height; ++done) {
        if (source.IsCancelRequested()) return false;
        const uint32_t y = height - 1 - done;
        rows.Read(y, bgr.data());
        std::fill(errorBelow.begin(), errorBelow.end(), 0);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &bgr[size_t{x} * 3];
            int* here = &errorHere[(size_t{x} + 1) * 3];
            if (isTransparent(p)) {
                indices[x] = trans->index;
                continue;
            }
            int value[3];
            for (int c = 0; c < 3; ++c) value[c] = std::clamp(p[c] + here[c] / 16, 0, 255);
            const uint8_t index = nearest.Find(static_cast<uint8_t>(value[2]), static_cast<uint8_t>(value[1]),
                                               static_cast<uint8_t>(value[0]));
            indices[x] = index;
            const RGBQUAD chosen = palette[index];
            const int error[3] = {value[0] - chosen.rgbBlue, value[1] - chosen.rgbGreen, value[2] - chosen.rgbRed};
            int* below = &errorBelow[(size_t{x} + 1) * 3];
            for (int c = 0; c < 3; ++c) {
                here[c + 3] += 7 * error[c];
                below[c - 3] += 3 * error[c];
                below[c] += 5 * error[c];
                below[c + 3] += error[c];
            }
        }
        PackIndices(indices.data(), width, result.GetBpp(), result.GetBits(y));
        errorHere.swap(errorBelow);
        source.SetProgress(static_cast<long>(uint64_t{done + 1} * 100 / height));
    }
    return true;
}

}  // namespace

std::vector<RGBQUAD> CPicture::StandardPalette(uint32_t bits) {
    if (bits == 1) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    std::vector<RGBQUAD> palette(kStandard16.begin(), kStandard16.end());
    if (bits == 4) return palette;
    if (bits != 8) return {};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(RGBQUAD{static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51),
                                          static_cast<uint8_t>(r * 51), 0});
    // Greys between the cube's and the standard colours' own (none ends in the digit 5).
    for (int i = 0; i < 24; ++i) {
        const auto v = static_cast<uint8_t>(5 + 10 * i);
        palette.push_back(RGBQUAD{v, v, v, 0});
    }
    return palette;
}

void CPicture::SetStdPalette() {
    const std::vector<RGBQUAD> palette = StandardPalette(m_bpp);
    SetPalette(palette.data(), static_cast<uint32_t>(palette.size()));
}

bool CPicture::IncreaseBpp(uint32_t bits) {
    if (bits != 4 && bits != 8 && bits != 24) {
        SetLastError("The depth can only be raised to 4, 8 or 24 bits per pixel");
        return false;
    }
    if (IsValid() && bits <= m_bpp) return true;
    CPicture result;
    if (!StartResult(*this, bits, result)) return false;
    const bool toColour = bits == 24;
    // Palette alpha in use has no palette to live in at 24 bits: it moves into the plane.
    const bool paletteAlpha = toColour && m_alpha_palette_enabled && AlphaPaletteIsValid();
    std::vector<uint8_t> alpha(paletteAlpha ? size_t{m_width} * m_height : 0);
    if (!toColour) result.SetPalette(m_palette.data(), GetNumColors());
    const bool done = ParallelRows(
        m_height,
        [&](uint32_t begin, uint32_t end) {
            std::vector<uint8_t> indices(m_width);
            for (uint32_t y = begin; y < end; ++y) {
                if (toColour) {
                    PaletteRowToBgr(*this, y, result.GetBits(y), indices.data());
                    if (!paletteAlpha) continue;
                    const uint8_t* plane = AlphaGetPointer(0, y);
                    uint8_t* out = &alpha[size_t{y} * m_width];
                    for (uint32_t x = 0; x < m_width; ++x)
                        out[x] = static_cast<uint8_t>(
                            ((plane ? plane[x] : 255) * m_palette[indices[x]].rgbReserved + 127) / 255);
                } else {
                    UnpackIndices(GetBits(y), m_bpp, m_width, indices.data());
                    PackIndices(indices.data(), m_width, bits, result.GetBits(y));
                }
            }
        },
        this);
    if (!done) return Cancelled(*this);
    if (toColour) m_alpha_palette_enabled = false;
    StoreResult(result, paletteAlpha ? std::move(alpha) : std::move(m_alpha), std::move(m_selection));
    return true;
}

bool CPicture::DecreaseBpp(uint32_t bits, bool errorDiffusion, const RGBQUAD* palette, uint32_t paletteSize) {
    if (!IsPaletteDepth(bits)) {
        SetLastError("The depth can only be lowered to 1, 4 or 8 bits per pixel");
        return false;
    }
    CPicture result;
    if (!StartResult(*this, bits, result)) return false;
    const uint32_t entries = result.GetNumColors();
    bool exact = false;
    if (palette) {
        result.SetPalette(palette, paletteSize ? std::min(paletteSize, entries) : entries);
    } else if (auto own = DistinctColours(*this, entries)) {
        result.SetPalette(own->data(), static_cast<uint32_t>(own->size()));
        exact = true;
    } else {
        result.SetStdPalette();
    }

    // A transparent colour keeps an entry of its own unless the palette has no room to spare.
    std::optional<STransparentMapping> trans;
    if (IsTransparent() && (exact || entries > 2)) {
        RGBQUAD colour = GetTransColor();
        colour.rgbReserved = 0;
        trans = STransparentMapping{colour, result.GetNearestIndex(colour)};
    }
    if (!MapRows(*this, false, result, errorDiffusion && !exact, trans)) return Cancelled(*this);
    m_trans_index = trans ? trans->index : -1;
    StoreResult(result, std::move(m_alpha), std::move(m_selection));
    return true;
}

bool CPicture::Dither(long method) {
    if (method != 0 && method != 1) {
        SetLastError("Unknown dithering method");
        return false;
    }
    CPicture result;
    if (!StartResult(*this, 1, result)) return false;
    result.SetStdPalette();
    bool done;
    if (method == 0) {
        done = MapRows(*this, true, result, true, std::nullopt);
    } else {
        // An 8 x 8 threshold matrix: each level lights the cells whose rank is below it.
        static constexpr uint8_t kRank[8][8] = {
            {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
            {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
            {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
        };
        done = ParallelRows(
            m_height,
            [&](uint32_t begin, uint32_t end) {
                CRowReader reader(*this);
                std::vector<uint8_t> grey(m_width);
                for (uint32_t y = begin; y < end; ++y) {
                    reader.ReadGrey(y, grey.data());
                    for (uint32_t x = 0; x < m_width; ++x)
                        grey[x] = grey[x] * 64 > kRank[y & 7][x & 7] * 255 + 127 ? 1 : 0;
                    PackIndices(grey.data(), m_width, 1, result.GetBits(y));
                }
            },
            this);
    }
    if (!done) return Cancelled(*this);
    // Two entries leave no room for a transparent one.
    m_trans_index = -1;
    StoreResult(result, std::move(m_alpha), std::move(m_selection));
    return true;
}
