#pragma once
// The nearest palette entry for many colours, exactly as a full search would find it (least
// squared RGB distance, first entry on ties), without scanning the whole palette per colour.
#include <cstdint>
#include <vector>

#include "kit/kit_types.h"

class CNearestColour {
public:
    // excluded: an entry no colour maps to (the transparent one), -1 for none.
    CNearestColour(const RGBQUAD* palette, uint32_t count, long excluded = -1);
    uint8_t Find(uint8_t red, uint8_t green, uint8_t blue) const;

private:
    // The colour cube is cut into cells of 8 x 8 x 8 colours; each cell lists, in palette order,
    // only the entries that can be nearest to some colour inside it.
    static constexpr int kCellShift = 3;
    static constexpr int kCellsPerAxis = 256 >> kCellShift;

    std::vector<RGBQUAD> m_palette;
    std::vector<uint32_t> m_cell_start;  // per cell, its first candidate; one more at the end
    std::vector<uint8_t> m_candidates;
};
