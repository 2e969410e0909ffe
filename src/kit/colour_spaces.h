#pragma once
// Rows of blue, green, red bytes turned into the three byte channels of a colour space and back,
// for the channel splits and Combine. Chroma channels hold 0 at 128 and span the full byte range.
#include <cstdint>

class CChannelSpace {
public:
    explicit CChannelSpace(long space);  // a KitColourSpace
    bool IsValid() const { return m_valid; }
    void Split(const uint8_t* bgr, uint32_t count, uint8_t* first, uint8_t* second, uint8_t* third) const;
    void Join(const uint8_t* first, const uint8_t* second, const uint8_t* third, uint32_t count, uint8_t* bgr) const;

private:
    long m_space;
    bool m_valid = false;
    // Linear spaces: channel = forward * (red, green, blue) + offset, and the inverse.
    double m_forward[3][3] = {};
    double m_inverse[3][3] = {};
    double m_offset[3] = {};
};
