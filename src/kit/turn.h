#pragma once
// Free rotation in single precision for the effects that turn copies of a picture (their look
// follows this rule, turning about the corner). Turned pixel (x, y) stands for the position (X, Y) = (x + minX, y +
// minY) and takes source pixel (trunc(X cos + Y sin - 0.5), trunc(Y cos - X sin - 0.5)), which may lie outside.
#include <cstdint>
#include <vector>

struct STurn {
    float cosine = 1;
    float sine = 0;
    long minX = 0;
    long minY = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Positive angles in degrees turn clockwise; the size spans the truncated turned corners.
STurn MakeTurn(float angle, uint32_t width, uint32_t height);

// Finds the source pixels of a turn's rows. The column terms are the same for every row, so they
// are computed once; every caller thus rounds exactly alike.
class CTurnSampler {
public:
    struct SRow {
        float sine = 0;
        float cosine = 0;
    };
    // Covers turned columns 0 .. columns - 1.
    CTurnSampler(const STurn& turn, uint32_t columns);
    SRow Row(uint32_t y) const {
        const float Y = static_cast<float>(static_cast<long>(y) + m_minY);
        return {Y * m_sine, Y * m_cosine};
    }
    long SourceX(const SRow& row, uint32_t x) const { return static_cast<long>(m_columnCos[x] + row.sine - 0.5f); }
    long SourceY(const SRow& row, uint32_t x) const { return static_cast<long>(row.cosine - m_columnSin[x] - 0.5f); }

    // Roughly where a column's source pixel moves over that many rows (rounded to whole pixels).
    struct SOffset {
        long columns = 0;
        long rows = 0;
    };
    SOffset Step(uint32_t rows) const;

    struct SSpan {
        uint32_t begin = 0;
        uint32_t end = 0;
    };
    // The columns of the row whose source pixels lie inside a width × height picture. Along a row
    // both source coordinates move one way only, so these columns form one run.
    SSpan InsideSpan(const SRow& row, uint32_t width, uint32_t height) const;
    // Source coordinates of kRunLength columns from any covered column x, the same as SourceX and
    // SourceY give (those past the covered ones are made up). Fixed-length runs let the compiler
    // turn this loop into vector instructions.
    static constexpr uint32_t kRunLength = 64;
    void SourceRun(const SRow& row, uint32_t x, int32_t* __restrict sx, int32_t* __restrict sy) const {
        const float* __restrict columnCos = m_columnCos.data() + x;
        const float* __restrict columnSin = m_columnSin.data() + x;
        for (uint32_t i = 0; i < kRunLength; ++i) {
            sx[i] = static_cast<int32_t>(columnCos[i] + row.sine - 0.5f);
            sy[i] = static_cast<int32_t>(row.cosine - columnSin[i] - 0.5f);
        }
    }

private:
    float m_sine;
    float m_cosine;
    long m_minY;
    uint32_t m_columns;
    std::vector<float> m_columnCos;
    std::vector<float> m_columnSin;
};
