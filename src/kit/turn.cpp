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
    const long xs[4] = {0, static_cast<long>(w * c), static_cast<long>(-h * s), static_cast<long>((w - 1) * c - h * s)};
    const long ys[4] = {0, static_cast<long>(w * s), static_cast<long>(h * c), static_cast<long>((w - 1) * s + h * c)};
    turn.minX = *std::min_element(xs, xs + 4);
    turn.minY = *std::min_element(ys, ys + 4);
    turn.width = static_cast<uint32_t>(*std::max_element(xs, xs + 4) - turn.minX);
    turn.height = static_cast<uint32_t>(*std::max_element(ys, ys + 4) - turn.minY);
    return turn;
}

CTurnSampler::CTurnSampler(const STurn& turn, uint32_t columns)
    : m_sine(turn.sine), m_cosine(turn.cosine), m_minY(turn.minY), m_columnCos(columns), m_columnSin(columns) {
    for (uint32_t x = 0; x < columns; ++x) {
        const float X = static_cast<float>(static_cast<long>(x) + turn.minX);
        m_columnCos[x] = X * turn.cosine;
        m_columnSin[x] = X * turn.sine;
    }
}
