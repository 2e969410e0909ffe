/*
 * Turns hashed integers into noise that repeats with the picture, and applies shading and
 * conversion to images. Gradient and Worley wrap their lattice indices before hashing, so opposite
 * edges draw the same values; Fbm and Turbulence sum Gradient over ever finer lattices. The noise
 * keeps no state between calls, so a seed and a position give the same result in any order.
 * ShadeRelief needs a finished height field of the image's size and has to run before ToPicture.
 */
#include "procedural.h"

#include <algorithm>
#include <cmath>

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float SmoothStep(float edge0, float edge1, float v) {
    const float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

Rgb Ramp(const std::vector<Rgb>& stops, float t) {
    if (stops.size() == 1) return stops.front();
    const float scaled = Clamp01(t) * float(stops.size() - 1);
    // Keeps i + 1 in range at t = 1: with four stops scaled is 3, i becomes 2 and the fraction 1,
    // which is the last stop. A single stop returns early because size() - 2 would wrap.
    const size_t i = std::min(size_t(scaled), stops.size() - 2);
    return Mix(stops[i], stops[i + 1], scaled - float(i));
}

const Rgb& CImageF::Wrapped(int x, int y) const {
    x = ((x % m_width) + m_width) % m_width;
    y = ((y % m_height) + m_height) % m_height;
    return At(x, y);
}

CPicture CImageF::ToPicture() const {
    CPicture picture(uint32_t(m_width), uint32_t(m_height), 24, FORMAT_JPG);
    auto toByte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    for (int y = 0; y < m_height; ++y) {
        // Rows here count from the top, the picture's from the bottom, and its pixels are stored
        // blue first.
        uint8_t* row = picture.GetBits(uint32_t(m_height - 1 - y));
        for (int x = 0; x < m_width; ++x) {
            const Rgb& c = At(x, y);
            row[x * 3] = toByte(c.b);
            row[x * 3 + 1] = toByte(c.g);
            row[x * 3 + 2] = toByte(c.r);
        }
    }
    return picture;
}

void ShadeRelief(CImageF& image, const HeightField& height, float strength) {
    const int w = image.Width(), h = image.Height();
    auto at = [&](int x, int y) {
        x = (x + w) % w;
        y = (y + h) % h;
        return height[size_t(y) * w + x];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Slope toward the light in the top left.
            const float slope = (at(x - 1, y - 1) - at(x + 1, y + 1)) * 0.5f;
            // Ground falling away to the lower right darkens: a slope of 1 at strength 0.3 gives
            // 0.7. The floor of 0.2 keeps steep drops from turning black or negative.
            image.At(x, y) = image.At(x, y) * std::max(0.2f, 1.0f - slope * strength);
        }
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The top 24 bits fit a float exactly, so the result stays below 1; with all 32 the largest hashes
// would round up to 1.
float HashUnit(uint32_t a, uint32_t b, uint32_t c) { return float(Hash(a, b, c) >> 8) / float(1u << 24); }

namespace {

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

int Wrap(int i, int period) { return ((i % period) + period) % period; }

}  // namespace

float CPeriodicNoise::Gradient(float u, float v, int cellsX, int cellsY) const {
    const float x = u * float(cellsX), y = v * float(cellsY);
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float dx = x - fx, dy = y - fy;
    // Indices wrap before hashing, so column cellsX gets the gradient of column 0. Adding cellsX
    // to the seed gives each octave its own gradients.
    auto corner = [&](int cx, int cy, float ox, float oy) {
        const float angle = HashUnit(uint32_t(Wrap(ix + cx, cellsX)), uint32_t(Wrap(iy + cy, cellsY)),
                                     m_seed + uint32_t(cellsX) * 31u) *
                            6.2831853f;
        return std::cos(angle) * ox + std::sin(angle) * oy;
    };
    const float n00 = corner(0, 0, dx, dy), n10 = corner(1, 0, dx - 1, dy);
    const float n01 = corner(0, 1, dx, dy - 1), n11 = corner(1, 1, dx - 1, dy - 1);
    const float sx = Fade(dx), sy = Fade(dy);
    const float top = n00 + (n10 - n00) * sx, bottom = n01 + (n11 - n01) * sx;
    return (top + (bottom - top) * sy) * 1.41421356f;
}

float CPeriodicNoise::Fbm(float u, float v, int cellsX, int cellsY, int octaves, float gain) const {
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += Gradient(u, v, cellsX << i, cellsY << i) * amplitude;
        total += amplitude;
        amplitude *= gain;
    }
    // Dividing by the summed weights keeps the range independent of octaves, which must be at
    // least 1.
    return sum / total;
}

float CPeriodicNoise::Turbulence(float u, float v, int cellsX, int cellsY, int octaves) const {
    float sum = 0, amplitude = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += std::fabs(Gradient(u, v, cellsX << i, cellsY << i)) * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
    }
    return sum / total;
}

CPeriodicNoise::Cells CPeriodicNoise::Worley(float u, float v, int cellsX, int cellsY) const {
    const float x = u * float(cellsX), y = v * float(cellsY);
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    Cells cells{1e9f, 1e9f, 0};
    for (int cy = -1; cy <= 1; ++cy)
        for (int cx = -1; cx <= 1; ++cx) {
            // The hash takes wrapped indices but the positions use unwrapped ones, so a point
            // across the seam is the same point at its true distance.
            const auto wx = uint32_t(Wrap(ix + cx, cellsX)), wy = uint32_t(Wrap(iy + cy, cellsY));
            const float px = float(ix + cx) + 0.15f + 0.7f * HashUnit(wx, wy, m_seed);
            const float py = float(iy + cy) + 0.15f + 0.7f * HashUnit(wx, wy, m_seed + 1);
            const float d = std::hypot(px - x, py - y);
            if (d < cells.f1) {
                cells.f2 = cells.f1;
                cells.f1 = d;
                cells.id = wy * uint32_t(cellsX) + wx;
            } else if (d < cells.f2) {
                cells.f2 = d;
            }
        }
    return cells;
}
