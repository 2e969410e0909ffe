// Showing a picture: its pixels composed over a caller's top-down, premultiplied 32-bit buffer,
// scaled by nearest pixel. Row and column tables are made once per call; the per-pixel loop is
// chosen once per call by depth, alpha plane and transparent colour.
#include <algorithm>
#include <array>
#include <vector>

#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Two 8-bit lanes (bits 0-7 and 16-23) times factor / 255, rounded.
constexpr uint32_t ScaleLanes(uint32_t lanes, uint32_t factor) {
    const uint32_t t = (lanes & 0x00FF00FFu) * factor + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Every channel of a pixel times factor / 255.
constexpr uint32_t ScalePixel(uint32_t pixel, uint32_t factor) {
    return ScaleLanes(pixel, factor) | (ScaleLanes(pixel >> 8, factor) << 8);
}

constexpr uint32_t Argb(RGBQUAD c) {
    return kOpaque | uint32_t{c.rgbRed} << 16 | uint32_t{c.rgbGreen} << 8 | c.rgbBlue;
}

// Puts an opaque colour with coverage alpha over what the buffer holds.
inline void Compose(uint32_t& dst, uint32_t opaque, uint32_t alpha) {
    if (alpha == 255) dst = opaque;
    else if (alpha) dst = ScalePixel(opaque, alpha) + ScalePixel(dst, 255 - alpha);
}

// What the pixel loops need to know about the picture, fixed for one call.
struct SDisplaySource {
    const CPicture* picture;
    std::array<uint32_t, 256> colourOfIndex{};  // palette pictures
    std::array<uint8_t, 256> alphaOfIndex{};    // palette alpha in use, transparency, opacity
    std::array<uint8_t, 256> opacityOf{};       // 24 bits: a plane value scaled by the opacity level
    uint32_t transparent = 0;                   // 24 bits: the transparent colour, when there is one
};

template <uint32_t Bpp>
inline uint32_t IndexAt(const uint8_t* row, uint32_t x) {
    if constexpr (Bpp == 8) return row[x];
    else if constexpr (Bpp == 4) return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    else return (row[x >> 3] >> (7 - (x & 7))) & 0x01;
}

template <uint32_t Bpp, bool Plane, bool TransparentColour>
void ComposeRow(const SDisplaySource& source, uint32_t storageRow, const uint32_t* columns, size_t count,
                uint32_t* dst) {
    const uint8_t* row = source.picture->GetBits(storageRow);
    const uint8_t* alphaRow = Plane ? source.picture->AlphaGetPointer(0, storageRow) : nullptr;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t x = columns[i];
        uint32_t colour, alpha;
        if constexpr (Bpp == 24) {
            const uint8_t* p = row + size_t{x} * 3;
            colour = kOpaque | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            alpha = source.opacityOf[Plane ? alphaRow[x] : 255];
            if (TransparentColour && colour == source.transparent) alpha = 0;
        } else {
            const uint32_t index = IndexAt<Bpp>(row, x);
            colour = source.colourOfIndex[index];
            alpha = source.alphaOfIndex[index];
            if constexpr (Plane) alpha = (alpha * alphaRow[x] + 127) / 255;
        }
        Compose(dst[i], colour, alpha);
    }
}

using RowComposer = void (*)(const SDisplaySource&, uint32_t, const uint32_t*, size_t, uint32_t*);

template <uint32_t Bpp>
RowComposer ChooseFor(bool plane, bool transparentColour) {
    if (plane) return transparentColour ? ComposeRow<Bpp, true, true> : ComposeRow<Bpp, true, false>;
    return transparentColour ? ComposeRow<Bpp, false, true> : ComposeRow<Bpp, false, false>;
}

RowComposer ChooseComposer(uint32_t bpp, bool plane, bool transparentColour) {
    switch (bpp) {
    case 1: return ChooseFor<1>(plane, false);
    case 4: return ChooseFor<4>(plane, false);
    case 8: return ChooseFor<8>(plane, false);
    default: return ChooseFor<24>(plane, transparentColour);
    }
}

bool IsUsable(const SDisplayBuffer& target) {
    return target.pixels && target.width > 0 && target.height > 0 && target.stride >= target.width;
}

// Composes buffer rows [rowFrom, rowTo) and columns [columnFrom, columnFrom + columns.size()),
// buffer row r showing the picture's row rowOf(r) counted from the top.
template <typename RowOf>
void ComposeArea(const CPicture& picture, SDisplayBuffer& target, long rowFrom, long rowTo, long columnFrom,
                 const std::vector<uint32_t>& columns, RowOf rowOf) {
    SDisplaySource source{&picture};
    const uint32_t bpp = picture.GetBpp();
    const bool transparent = picture.IsTransparent();
    const uint32_t opacity = picture.AlphaGetMax();
    for (uint32_t a = 0; a < 256; ++a) source.opacityOf[a] = uint8_t((a * opacity + 127) / 255);
    if (bpp <= 8) {
        const bool paletteAlpha = picture.AlphaPaletteIsEnabled();
        for (uint32_t i = 0; i < picture.GetNumColors(); ++i) {
            const RGBQUAD c = picture.GetPalette()[i];
            source.colourOfIndex[i] = Argb(c);
            source.alphaOfIndex[i] = transparent && i == uint32_t(picture.GetTransIndex())
                                         ? 0
                                         : source.opacityOf[paletteAlpha ? c.rgbReserved : 255];
        }
    }
    source.transparent = Argb(picture.GetTransColor());
    const RowComposer compose = ChooseComposer(bpp, picture.AlphaIsValid(), transparent);
    const uint32_t height = picture.GetHeight();
    ParallelRows(uint32_t(rowTo - rowFrom), [&](uint32_t begin, uint32_t end) {
        for (uint32_t r = begin; r < end; ++r) {
            const long row = rowFrom + long(r);
            uint32_t* dst = target.pixels + size_t(row) * size_t(target.stride) + size_t(columnFrom);
            compose(source, height - 1 - rowOf(row), columns.data(), columns.size(), dst);
        }
    });
}

// The source pixel under the centre of target pixel i of n covering `size` source pixels.
uint32_t CentreSample(int64_t i, int64_t n, int64_t size) { return uint32_t((2 * i + 1) * size / (2 * n)); }

uint32_t Wrap(int64_t v, int64_t n) { return uint32_t(((v % n) + n) % n); }

}  // namespace

bool CPicture::Draw(SDisplayBuffer& target, long x, long y, long cx, long cy, const SRect* source) const {
    if (!IsValid() || !IsUsable(target)) {
        SetLastError(IsValid() ? "No buffer to draw into" : "There is no picture");
        return false;
    }
    SRect area = source ? *source : SRect{0, 0, long(m_width), long(m_height)};
    area.left = std::max(area.left, 0L);
    area.top = std::max(area.top, 0L);
    area.right = std::min(area.right, long(m_width));
    area.bottom = std::min(area.bottom, long(m_height));
    if (area.left >= area.right || area.top >= area.bottom) {
        SetLastError("The rectangle to draw lies outside the picture");
        return false;
    }
    const int64_t sourceWidth = area.right - area.left, sourceHeight = area.bottom - area.top;
    const int64_t width = cx < 0 ? sourceWidth : cx, height = cy < 0 ? sourceHeight : cy;
    const int64_t columnFrom = std::max<int64_t>(x, 0), columnTo = std::min<int64_t>(x + width, target.width);
    const int64_t rowFrom = std::max<int64_t>(y, 0), rowTo = std::min<int64_t>(y + height, target.height);
    if (columnFrom >= columnTo || rowFrom >= rowTo) return true;

    std::vector<uint32_t> columns(size_t(columnTo - columnFrom));
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = uint32_t(area.left) + CentreSample(columnFrom - x + int64_t(i), width, sourceWidth);
    ComposeArea(*this, target, long(rowFrom), long(rowTo), long(columnFrom), columns,
                [&](long row) { return uint32_t(area.top) + CentreSample(row - y, height, sourceHeight); });
    return true;
}

bool CPicture::Tile(SDisplayBuffer& target, long originX, long originY) const {
    if (!IsValid() || !IsUsable(target)) {
        SetLastError(IsValid() ? "No buffer to draw into" : "There is no picture");
        return false;
    }
    std::vector<uint32_t> columns(size_t(target.width));
    for (size_t i = 0; i < columns.size(); ++i) columns[i] = Wrap(int64_t(i) - originX, m_width);
    ComposeArea(*this, target, 0, target.height, 0, columns,
                [&](long row) { return Wrap(int64_t(row) - originY, m_height); });
    return true;
}
