/*
 * Moves rows between packed palette indices and plain bytes, and turns rows of any depth into
 * colour or grey bytes. The free functions do the bit work, and CRowReader adds what it can
 * prepare once per picture: a scratch row and a grey level for each palette index. Output buffers
 * come from the caller and are filled without a length check. The two tests at the end look at the
 * palette alone, not at which entries the pixels use.
 */
#include "kit/pixel_rows.h"

#include <algorithm>

#include "kit/picture.h"

void UnpackIndices(const uint8_t* packed, uint32_t bits, uint32_t count, uint8_t* out) {
    if (bits == 8) {
        for (uint32_t x = 0; x < count; ++x) out[x] = packed[x];
        return;
    }
    const uint32_t perByte = 8 / bits;
    const auto mask = static_cast<uint8_t>((1u << bits) - 1);
    for (uint32_t x = 0; x < count; ++x) {
        // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 shifts by 4 and pixel 1
        // by 0; at 1 bit, pixel 0 shifts by 7.
        const uint32_t shift = 8 - bits * (x % perByte + 1);
        out[x] = static_cast<uint8_t>((packed[x / perByte] >> shift) & mask);
    }
}

void PackIndices(const uint8_t* indices, uint32_t count, uint32_t bits, uint8_t* packed) {
    if (bits == 8) {
        for (uint32_t x = 0; x < count; ++x) packed[x] = indices[x];
        return;
    }
    const uint32_t perByte = 8 / bits;
    const auto mask = static_cast<uint8_t>((1u << bits) - 1);
    for (uint32_t x = 0; x < count; x += perByte) {
        uint8_t byte = 0;
        for (uint32_t i = 0; i < perByte; ++i) {
            // Places past count are filled with 0, so the last byte is fully defined: 3 indices at
            // 4 bits leave the low half of byte 1 zero.
            const uint8_t index = x + i < count ? indices[x + i] & mask : 0;
            byte = static_cast<uint8_t>(byte | (index << (8 - bits * (i + 1))));
        }
        packed[x / perByte] = byte;
    }
}

void PaletteRowToBgr(const CPicture& picture, uint32_t y, uint8_t* bgr, uint8_t* scratch) {
    const uint32_t width = picture.GetWidth();
    UnpackIndices(picture.GetBits(y), picture.GetBpp(), width, scratch);
    const RGBQUAD* palette = picture.GetPalette();
    const uint32_t count = picture.GetNumColors();
    for (uint32_t x = 0; x < width; ++x) {
        // An index past the palette gives black instead of a read outside the palette.
        const RGBQUAD colour = scratch[x] < count ? palette[scratch[x]] : RGBQUAD{};
        bgr[3 * x] = colour.rgbBlue;
        bgr[3 * x + 1] = colour.rgbGreen;
        bgr[3 * x + 2] = colour.rgbRed;
    }
}

CRowReader::CRowReader(const CPicture& picture) : m_picture(picture) {
    const bool palette = picture.GetBpp() <= 8;
    m_scratch.resize(palette ? picture.GetWidth() : 0);
    // Entries past the palette keep 0, which agrees with the black that PaletteRowToBgr gives
    // them.
    for (uint32_t i = 0; i < picture.GetNumColors(); ++i) {
        const RGBQUAD c = picture.GetPalette()[i];
        m_grey_of_index[i] = Luminance(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
}

void CRowReader::ReadBgr(uint32_t y, uint8_t* bgr) {
    const uint32_t width = m_picture.GetWidth();
    if (m_picture.GetBpp() <= 8) {
        PaletteRowToBgr(m_picture, y, bgr, m_scratch.data());
        return;
    }
    const uint8_t* row = m_picture.GetBits(y);
    std::copy(row, row + size_t{width} * 3, bgr);
}

void CRowReader::ReadGrey(uint32_t y, uint8_t* grey) {
    const uint32_t width = m_picture.GetWidth();
    const uint8_t* row = m_picture.GetBits(y);
    if (m_picture.GetBpp() <= 8) {
        UnpackIndices(row, m_picture.GetBpp(), width, m_scratch.data());
        for (uint32_t x = 0; x < width; ++x) grey[x] = m_grey_of_index[m_scratch[x]];
        return;
    }
    for (uint32_t x = 0; x < width; ++x, row += 3) grey[x] = Luminance(row[2], row[1], row[0]);
}

bool HasGreyRamp(const CPicture& picture) {
    const uint32_t count = picture.GetNumColors();
    const RGBQUAD* palette = picture.GetPalette();
    // Fewer than two entries would make the divisor below zero or negative.
    if (count < 2 || !palette) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Four entries must be 0, 85, 170 and 255; sixteen entries go up in steps of 17.
        const auto level = static_cast<uint8_t>(i * 255 / (count - 1));
        if (palette[i].rgbRed != level || palette[i].rgbGreen != level || palette[i].rgbBlue != level) return false;
    }
    return true;
}

bool HasOnlyGreys(const CPicture& picture) {
    const RGBQUAD* palette = picture.GetPalette();
    if (!palette) return false;
    for (uint32_t i = 0; i < picture.GetNumColors(); ++i)
        if (palette[i].rgbRed != palette[i].rgbGreen || palette[i].rgbRed != palette[i].rgbBlue) return false;
    return true;
}
