/*
 * Computes the signed distance from a point to the outline of a rounded box, ellipse, heart or
 * star: negative inside, positive outside. The functions keep no state, and y grows downward. The
 * ellipse's result is an estimate, exact for a circle.
 */
#include <algorithm>
#include <cmath>

#include "collections.h"

float RoundedBoxDistance(float x, float y, float cx, float cy, float halfW, float halfH, float radius) {
    const float qx = std::fabs(x - cx) - (halfW - radius), qy = std::fabs(y - cy) - (halfH - radius);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float EllipseDistance(float x, float y, float cx, float cy, float a, float b) {
    const float px = x - cx, py = y - cy;
    const float k0 = std::hypot(px / a, py / b);
    const float k1 = std::hypot(px / (a * a), py / (b * b));
    // k1 is zero at the centre, where the formula below would divide zero by zero; the nearest
    // edge there is the shorter half-axis away.
    if (k1 == 0) return -std::min(a, b);
    return k0 * (k0 - 1) / k1;
}

float HeartDistance(float x, float y, float cx, float cy, float size) {
    // Unit heart: point at (0, 0), lobes reaching y = 1 + sqrt(2)/4 - 0.25 upward.
    const float scale = size / 1.1f;
    float px = std::fabs(x - cx) / scale;
    // Flips y so that the tip, half a size below cy, becomes the origin.
    const float py = (cy + size * 0.5f - y) / scale;
    auto dot2 = [](float a, float b) { return a * a + b * b; };
    float d;
    if (py + px > 1.0f) {
        d = std::sqrt(dot2(px - 0.25f, py - 0.75f)) - std::sqrt(2.0f) / 4.0f;
    } else {
        const float m = 0.5f * std::max(px + py, 0.0f);
        d = std::sqrt(std::min(dot2(px, py - 1.0f), dot2(px - m, py - m))) * (px - py > 0 ? 1.0f : -1.0f);
    }
    return d * scale;
}

float StarDistance(float x, float y, float cx, float cy, float outer, float inner) {
    constexpr int kCorners = 10;
    float vx[kCorners], vy[kCorners];
    for (int i = 0; i < kCorners; ++i) {
        // Starts at the top (minus 90 degrees) and steps 36 degrees, outer and inner corners
        // alternating.
        const float angle = -1.5707963f + float(i) * 3.14159265f / 5;
        const float r = i % 2 ? inner : outer;
        vx[i] = cx + r * std::cos(angle);
        vy[i] = cy + r * std::sin(angle);
    }
    float best = 1e9f;
    bool inside = false;
    for (int i = 0, j = kCorners - 1; i < kCorners; j = i++) {
        const float ex = vx[i] - vx[j], ey = vy[i] - vy[j];
        const float t = std::clamp(((x - vx[j]) * ex + (y - vy[j]) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        best = std::min(best, std::hypot(x - vx[j] - ex * t, y - vy[j] - ey * t));
        // Each edge crossed to the right of the point flips the flag. A horizontal edge fails the
        // first test, so ey is not zero in the division.
        if ((vy[i] > y) != (vy[j] > y) && x < vx[j] + ex * (y - vy[j]) / ey) inside = !inside;
    }
    return inside ? -best : best;
}
