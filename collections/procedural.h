#pragma once
// Building blocks for the generated picture collections: a floating-point RGB image, periodic
// noise (so patterns tile without seams), cellular noise and a few shading helpers.
#include <cstdint>
#include <vector>

#include "kit/picture.h"

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb Mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

float Clamp01(float v);
float SmoothStep(float edge0, float edge1, float v);
// Colour at t (0..1) along evenly spaced stops.
Rgb Ramp(const std::vector<Rgb>& stops, float t);

// Rows counted from the top, as the pictures are designed.
class CImageF {
public:
    CImageF(int width, int height) : m_width(width), m_height(height), m_pixels(size_t(width) * height) {}
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb& At(int x, int y) { return m_pixels[size_t(y) * m_width + x]; }
    const Rgb& At(int x, int y) const { return m_pixels[size_t(y) * m_width + x]; }
    // Wraps around, for seamless tiles.
    const Rgb& Wrapped(int x, int y) const;
    // 24-bit kit picture, channels clamped to 0..255 and rounded.
    CPicture ToPicture() const;

private:
    int m_width, m_height;
    std::vector<Rgb> m_pixels;
};

// A height field the size of an image, rows from the top.
using HeightField = std::vector<float>;
// Lights the image from the top left using the slope of the height field (wrapping at the edges).
void ShadeRelief(CImageF& image, const HeightField& height, float strength);

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c);
// Hash as a value in 0..1.
float HashUnit(uint32_t a, uint32_t b, uint32_t c);

// Gradient noise on a torus: u and v run over 0..1 across the image, and the lattice has
// cellsX x cellsY cells, so the result repeats exactly with the image.
class CPeriodicNoise {
public:
    explicit CPeriodicNoise(uint32_t seed) : m_seed(seed) {}
    // About -1..1.
    float Gradient(float u, float v, int cellsX, int cellsY) const;
    // Fractal sum of octaves, each doubling the lattice; about -1..1.
    float Fbm(float u, float v, int cellsX, int cellsY, int octaves, float gain = 0.5f) const;
    // Sum of absolute octaves; 0..about 1.
    float Turbulence(float u, float v, int cellsX, int cellsY, int octaves) const;

    struct Cells {
        float f1 = 0, f2 = 0;  // distances to the nearest and second-nearest feature point, in cells
        uint32_t id = 0;       // which cell the nearest point belongs to
    };
    // Cellular noise with one jittered feature point per cell, on the same torus.
    Cells Worley(float u, float v, int cellsX, int cellsY) const;

private:
    uint32_t m_seed;
};
