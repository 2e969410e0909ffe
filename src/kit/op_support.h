#pragma once
// Helpers shared by the kit operations: rows of a picture of any depth read as colours or grey
// levels, and the pictures operations build their results in.
#include <array>
#include <cstdint>
#include <vector>

class CPicture;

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

// Creates the picture an operation builds its result in: the source's size at the given depth.
// False, with the reason left on the source, when the source is empty or memory runs out.
bool StartResult(const CPicture& source, uint32_t bpp, CPicture& result);
// The same as an 8-bit grey picture with the source's resolution.
bool StartGreyResult(const CPicture& source, CPicture& result);
