/*
 * Works out the box a turned picture fills and which source pixel each turned pixel takes.
 * MakeTurn gives the sine, cosine and offsets; the sampler built from them keeps one pair of
 * products per column, to which a row's own terms are added. InsideSpan then finds a row's usable
 * columns by binary search instead of testing each one.
 */
#include "kit/turn.h"

#include <algorithm>
#include <cmath>
#include <numbers>

STurn MakeTurn(float angle, uint32_t width, uint32_t height) {
    const float theta = -angle * std::numbers::pi_v<float> / 180.0f;
    STurn turn;
    turn.cosine = std::cos(theta);
    turn.sine = std::sin(theta);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float c = turn.cosine, s = turn.sine;
    // The casts cut towards zero. A 100 × 50 picture at 90 degrees has cosine about 0 and sine -1,
    // so x spans 0 to 50 and y spans -100 to 0: the box is 50 × 100 with minY -100.
    const long xs[4] = {0, static_cast<long>(w * c), static_cast<long>(-h * s), static_cast<long>((w - 1) * c - h * s)};
    const long ys[4] = {0, static_cast<long>(w * s), static_cast<long>(h * c), static_cast<long>((w - 1) * s + h * c)};
    turn.minX = *std::min_element(xs, xs + 4);
    turn.minY = *std::min_element(ys, ys + 4);
    turn.width = static_cast<uint32_t>(*std::max_element(xs, xs + 4) - turn.minX);
    turn.height = static_cast<uint32_t>(*std::max_element(ys, ys + 4) - turn.minY);
    return turn;
}

CTurnSampler::CTurnSampler(const STurn& turn, uint32_t columns)
    : m_sine(turn.sine), m_cosine(turn.cosine), m_minY(turn.minY), m_columns(columns) {
    // A run may start at any covered column.
    const size_t padded = size_t{columns} + kRunLength - 1;
    m_columnCos.resize(padded);
    m_columnSin.resize(padded);
    for (size_t x = 0; x < padded; ++x) {
        // Added as signed long, since minX can be negative and x is unsigned.
        const float X = static_cast<float>(static_cast<long>(x) + turn.minX);
        m_columnCos[x] = X * turn.cosine;
        m_columnSin[x] = X * turn.sine;
    }
}

CTurnSampler::SOffset CTurnSampler::Step(uint32_t rows) const {
    const float count = static_cast<float>(rows);
    return {std::lround(count * m_sine), std::lround(count * m_cosine)};
}

namespace {

// The run of columns 0 .. count - 1 where a test that changes its answer at most once holds.
template <typename Test>
CTurnSampler::SSpan WhereHolds(uint32_t count, Test holds) {
    if (count == 0) return {};
    const bool first = holds(0);
    if (first == holds(count - 1)) return first ? CTurnSampler::SSpan{0, count} : CTurnSampler::SSpan{};
    // holds(low) == first, holds(high) != first
    uint32_t low = 0, high = count - 1;
    // For a test that holds from column 3 of 10, (low, high) goes (0, 9), (0, 4), (2, 4), (2, 3),
    // and the run is 3 to 10.
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        (holds(middle) == first ? low : high) = middle;
    }
    return first ? CTurnSampler::SSpan{0, high} : CTurnSampler::SSpan{high, count};
}

}  // namespace

CTurnSampler::SSpan CTurnSampler::InsideSpan(const SRow& row, uint32_t width, uint32_t height) const {
    SSpan span{0, m_columns};
    auto narrow = [&](auto holds) {
        const SSpan part = WhereHolds(m_columns, holds);
        span.begin = std::max(span.begin, part.begin);
        span.end = std::min(span.end, part.end);
    };
    // Truncation takes positions between -1 and 0 to pixel 0, so they count as inside.
    narrow([&](uint32_t x) { return SourceX(row, x) >= 0; });
    narrow([&](uint32_t x) { return SourceX(row, x) < static_cast<long>(width); });
    narrow([&](uint32_t x) { return SourceY(row, x) >= 0; });
    narrow([&](uint32_t x) { return SourceY(row, x) < static_cast<long>(height); });
    // Runs that do not overlap leave begin at or past end; callers then get the empty span 0, 0.
    return span.begin < span.end ? span : SSpan{};
}
