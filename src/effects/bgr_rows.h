#pragma once
// Whole rows as blue, green, red triples, for effects whose inner loops work on rows: 24-bit
// pictures hand out their own rows, palette pictures go through a scratch row.
#include <cstdint>
#include <vector>

#include "effects/effect.h"

// Row y of the picture, read-only.
inline const uint8_t* ReadBgrRow(const CPixelReader& picture, uint32_t y, std::vector<uint8_t>& scratch) {
    if (picture.IsDirect()) return picture.RowBgr(y);
    scratch.resize(size_t{picture.Width()} * 3);
    picture.ReadBgr(0, y, picture.Width(), scratch.data());
    return scratch.data();
}

// A row to compute into: the canvas row itself when the canvas is 24-bit, else a scratch row that
// Commit maps to the palette.
class CBgrRowOut {
public:
    explicit CBgrRowOut(CPixelWriter& canvas) : m_canvas(canvas) {
        if (!canvas.IsDirect()) m_scratch.resize(size_t{canvas.Width()} * 3);
    }
    uint8_t* Begin(uint32_t y) {
        m_y = y;
        return m_canvas.IsDirect() ? m_canvas.RowBgr(y) : m_scratch.data();
    }
    void Commit() {
        if (!m_canvas.IsDirect()) m_canvas.WriteBgr(0, m_y, m_canvas.Width(), m_scratch.data());
    }

private:
    CPixelWriter& m_canvas;
    std::vector<uint8_t> m_scratch;
    uint32_t m_y = 0;
};
