/*
 * Finds the palette entry closest to a colour by squared RGB distance, without measuring the whole
 * palette each time. The constructor cuts the colour cube into equal cells and lists, for each
 * cell, the entries that could be nearest to some colour in it. Find works out the cell of its
 * colour and measures just that list. The lists lie end to end in m_candidates, with m_cell_start
 * marking where each begins, so both functions must number the cells alike: red first, then green,
 * then blue.
 */
#include "kit/nearest_colour.h"

#include <algorithm>
#include <array>

namespace {

constexpr int Square(int v) { return v * v; }

}  // namespace

// The palette is copied and cut to 256 entries so that an index fits the uint8_t candidates.
CNearestColour::CNearestColour(const RGBQUAD* palette, uint32_t count, long excluded)
    : m_palette(palette, palette + std::min<uint32_t>(count, 256)) {
    const int entries = static_cast<int>(m_palette.size());
    // Excluding the sole entry would leave nothing to choose, so the exclusion is lifted.
    if (entries < 2) excluded = -1;
    constexpr int cellSize = 1 << kCellShift;
    // Per axis, cell and entry: the least and the largest squared distance along that axis from
    // the entry to any value inside the cell. A cell's bounds are their sums.
    auto axisTables = [&](auto channel, std::vector<int>& nearest, std::vector<int>& farthest) {
        nearest.resize(size_t{kCellsPerAxis} * entries);
        farthest.resize(nearest.size());
        for (int cell = 0; cell < kCellsPerAxis; ++cell) {
            const int low = cell * cellSize, high = low + cellSize - 1;
            for (int e = 0; e < entries; ++e) {
                const int v = channel(m_palette[e]);
                const size_t at = size_t{static_cast<size_t>(cell)} * entries + e;
                // For a cell spanning 8 to 15 and an entry value of 20, the nearest is 5 squared,
                // 25, and the farthest 12 squared, 144. A value inside the cell has nearest 0.
                nearest[at] = v < low ? Square(low - v) : v > high ? Square(v - high) : 0;
                farthest[at] = std::max(Square(v - low), Square(high - v));
            }
        }
    };
    std::array<std::vector<int>, 3> nearest, farthest;
    axisTables([](RGBQUAD c) { return int(c.rgbRed); }, nearest[0], farthest[0]);
    axisTables([](RGBQUAD c) { return int(c.rgbGreen); }, nearest[1], farthest[1]);
    axisTables([](RGBQUAD c) { return int(c.rgbBlue); }, nearest[2], farthest[2]);

    m_cell_start.reserve(size_t{kCellsPerAxis} * kCellsPerAxis * kCellsPerAxis + 1);
    for (int r = 0; r < kCellsPerAxis; ++r) {
        for (int g = 0; g < kCellsPerAxis; ++g) {
            for (int b = 0; b < kCellsPerAxis; ++b) {
                const int* nr = &nearest[0][size_t{static_cast<size_t>(r)} * entries];
                const int* ng = &nearest[1][size_t{static_cast<size_t>(g)} * entries];
                const int* nb = &nearest[2][size_t{static_cast<size_t>(b)} * entries];
                const int* fr = &farthest[0][size_t{static_cast<size_t>(r)} * entries];
                const int* fg = &farthest[1][size_t{static_cast<size_t>(g)} * entries];
                const int* fb = &farthest[2][size_t{static_cast<size_t>(b)} * entries];
                // Some entry lies within this distance of every colour of the cell, so an entry
                // whose nearest point is farther can never win there.
                int limit = 1 << 30;
                for (int e = 0; e < entries; ++e)
                    if (e != excluded) limit = std::min(limit, fr[e] + fg[e] + fb[e]);
                m_cell_start.push_back(static_cast<uint32_t>(m_candidates.size()));
                // The entry that set the limit passes this test itself, since its nearest distance
                // cannot exceed its farthest, so a cell gets at least one candidate if any entry
                // is eligible. Equality is kept to preserve ties.
                for (int e = 0; e < entries; ++e)
                    if (e != excluded && nr[e] + ng[e] + nb[e] <= limit)
                        m_candidates.push_back(static_cast<uint8_t>(e));
            }
        }
    }
    // A closing offset lets Find read cell + 1 for the last cell too.
    m_cell_start.push_back(static_cast<uint32_t>(m_candidates.size()));
}

uint8_t CNearestColour::Find(uint8_t red, uint8_t green, uint8_t blue) const {
    const size_t cell = (size_t{red} >> kCellShift) * kCellsPerAxis * kCellsPerAxis +
                        (size_t{green} >> kCellShift) * kCellsPerAxis + (size_t{blue} >> kCellShift);
    const uint32_t end = m_cell_start[cell + 1];
    // Without candidates the answer stays 0.
    uint8_t best = 0;
    int bestDistance = 1 << 30;
    for (uint32_t i = m_cell_start[cell]; i < end; ++i) {
        const RGBQUAD c = m_palette[m_candidates[i]];
        const int d = Square(red - c.rgbRed) + Square(green - c.rgbGreen) + Square(blue - c.rgbBlue);
        // Candidates are in ascending order and the comparison is strict, so on a tie between
        // entries 2 and 5 the result is 2.
        if (d < bestDistance) {
            bestDistance = d;
            best = m_candidates[i];
        }
    }
    return best;
}
