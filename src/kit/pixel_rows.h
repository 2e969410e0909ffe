#pragma once
// Rows of pixels as the kit, the codecs and the effects read and write them: packed palette indices
// split into bytes and back, and rows of any depth as blue, green, red bytes or grey levels.
#include <array>
#include <cstdint>
#include <vector>

class CPicture;

// Splits packed indices (1, 2, 4 or 8 bits, most significant bits first) into one byte each.
void UnpackIndices(const uint8_t* packed, uint32_t bits, uint32_t count, uint8_t* out);

// Packs one index per byte into a row of 1, 4 or 8 bits per pixel; higher bits are dropped.
void PackIndices(const uint8_t* indices, uint32_t count, uint32_t bits, uint8_t* packed);

// Row y of a palette picture as blue, green, red bytes; scratch holds width bytes.
void PaletteRowToBgr(const CPicture& picture, uint32_t y, uint8_t* bgr, uint8_t* scratch);

// Grey level of a colour by the television luminance weights, rounded.
constexpr uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>((red * 299 + green * 587 + blue * 114 + 500) / 1000);
}

// One reader per thread: it keeps a scratch row.
class CRowReader {
public:
    explicit CRowReader(const CPicture& picture);
    // Row y (from the bottom) as blue, green, red bytes, three per pixel.
    void ReadBgr(uint32_t y, uint8_t* bgr);
    // Row y as one grey level per pixel.
    void ReadGrey(uint32_t y, uint8_t* grey);

private:
    const CPicture& m_picture;
    std::vector<uint8_t> m_scratch;
    std::array<uint8_t, 256> m_grey_of_index{};
};

// True when the palette is the plain grey ramp of its depth (entry i = i * 255 / (n - 1)), so that
// the stored indices are the grey levels scaled to the depth.
bool HasGreyRamp(const CPicture& picture);

// True when every palette entry is a grey (red = green = blue).
bool HasOnlyGreys(const CPicture& picture);
