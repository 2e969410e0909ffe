#include "kit/op_support.h"

#include <algorithm>

#include "kit/codecs/codec_support.h"
#include "kit/picture.h"

CRowReader::CRowReader(const CPicture& picture) : m_picture(picture) {
    const bool palette = picture.GetBpp() <= 8;
    m_scratch.resize(palette ? picture.GetWidth() : 0);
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

bool StartResult(const CPicture& source, uint32_t bpp, CPicture& result) {
    if (!source.IsValid()) {
        source.SetLastError("There is no picture");
        return false;
    }
    if (!result.Create(source.GetWidth(), source.GetHeight(), bpp)) {
        source.SetLastError(result.GetLastError());
        return false;
    }
    return true;
}

bool StartGreyResult(const CPicture& source, CPicture& result) {
    if (!StartResult(source, 8, result)) return false;
    result.SetGrayPalette();
    result.SetXDPI(source.GetXDPI());
    result.SetYDPI(source.GetYDPI());
    return true;
}
