/*
 * Converts rows of blue, green, red bytes into three separate channel planes and back. The
 * constructor picks a constant matrix and offset for the space and inverts the matrix once; Split
 * then applies the forward form to each pixel and Join the inverse. HSL has no matrix, so both
 * methods hand its pixels one by one to CPicture. An unknown space leaves the object invalid with
 * zero matrices, so IsValid has to be asked before converting.
 */
#include "kit/colour_spaces.h"

#include <algorithm>
#include <cmath>

#include "kit/picture.h"

namespace {

struct SLinearSpace {
    double forward[3][3];
    double offset[3];
};

// Luminance weights shared by the two television spaces.
constexpr double kLumR = 0.299, kLumG = 0.587, kLumB = 0.114;
// Scales that stretch each chroma channel's range onto 1-255 around 128.
constexpr double kUScale = 127.0 / (255.0 * (1.0 - kLumB));
// Pure red gives 0.701 * 255 * kVScale = 127, so V reaches 255; cyan gives -127, so V is 1.
constexpr double kVScale = 127.0 / (255.0 * (1.0 - kLumR));
constexpr double kIScale = 127.0 / (255.0 * 0.596);
constexpr double kQScale = 127.0 / (255.0 * 0.523);
// Linear-light XYZ of the standard RGB primaries, each row divided by its sum so white is 255.
constexpr double kXSum = 0.4124 + 0.3576 + 0.1805, kZSum = 0.0193 + 0.1192 + 0.9505;

// Each chroma row sums to zero, so any grey lands on the offset, 128.
constexpr SLinearSpace kYuv = {{{kLumR, kLumG, kLumB},
                                {-kLumR * kUScale, -kLumG* kUScale, (1.0 - kLumB) * kUScale},
                                {(1.0 - kLumR) * kVScale, -kLumG* kVScale, -kLumB* kVScale}},
                               {0, 128, 128}};
constexpr SLinearSpace kYiq = {{{kLumR, kLumG, kLumB},
                                {0.596 * kIScale, -0.274 * kIScale, -0.322 * kIScale},
                                {0.211 * kQScale, -0.523 * kQScale, 0.312 * kQScale}},
                               {0, 128, 128}};
constexpr SLinearSpace kXyz = {{{0.4124 / kXSum, 0.3576 / kXSum, 0.1805 / kXSum},
                                {0.2126, 0.7152, 0.0722},
                                {0.0193 / kZSum, 0.1192 / kZSum, 0.9505 / kZSum}},
                               {0, 0, 0}};
constexpr SLinearSpace kRgb = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};

// Adjugate over determinant. The matrix must not be singular, and out must not be m, whose
// elements are still read while out is filled.
void Invert(const double m[3][3], double out[3][3]) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cofactor of (c, r), transposed into place.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            // The cyclic indices already carry the cofactor's sign: for r = 0, c = 1 this is
            // m[2][1] * m[0][2] - m[2][2] * m[0][1].
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
}

// Join needs the clamp, as channels edited apart may match no real colour: Y = 255 with V = 255
// gives a red of about 434, stored as 255.
uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

CChannelSpace::CChannelSpace(long space) : m_space(space) {
    const SLinearSpace* linear = nullptr;
    switch (space) {
    case SPACE_RGB: linear = &kRgb; break;
    case SPACE_YUV: linear = &kYuv; break;
    case SPACE_YIQ: linear = &kYiq; break;
    case SPACE_XYZ: linear = &kXyz; break;
    case SPACE_HSL: m_valid = true; return;
    default: return;
    }
    m_valid = true;
    std::copy(&linear->forward[0][0], &linear->forward[0][0] + 9, &m_forward[0][0]);
    std::copy(linear->offset, linear->offset + 3, m_offset);
    Invert(m_forward, m_inverse);
}

void CChannelSpace::Split(const uint8_t* bgr, uint32_t count, uint8_t* first, uint8_t* second, uint8_t* third) const {
    uint8_t* out[3] = {first, second, third};
    for (uint32_t x = 0; x < count; ++x, bgr += 3) {
        if (m_space == SPACE_HSL) {
            // The first channel travels in rgbRed and the third in rgbBlue; Join fills the quad in
            // the same order.
            const RGBQUAD hsl = CPicture::RGBtoHSL(RGBQUAD{bgr[0], bgr[1], bgr[2], 0});
            first[x] = hsl.rgbRed;
            second[x] = hsl.rgbGreen;
            third[x] = hsl.rgbBlue;
            continue;
        }
        // Reversed to red, green, blue to match the matrix columns.
        const double rgb[3] = {double(bgr[2]), double(bgr[1]), double(bgr[0])};
        for (int c = 0; c < 3; ++c)
            out[c][x] =
                ToByte(m_forward[c][0] * rgb[0] + m_forward[c][1] * rgb[1] + m_forward[c][2] * rgb[2] + m_offset[c]);
    }
}

void CChannelSpace::Join(const uint8_t* first, const uint8_t* second, const uint8_t* third, uint32_t count,
                         uint8_t* bgr) const {
    for (uint32_t x = 0; x < count; ++x, bgr += 3) {
        if (m_space == SPACE_HSL) {
            const RGBQUAD rgb = CPicture::HSLtoRGB(RGBQUAD{third[x], second[x], first[x], 0});
            bgr[0] = rgb.rgbBlue;
            bgr[1] = rgb.rgbGreen;
            bgr[2] = rgb.rgbRed;
            continue;
        }
        // The offset was added after the forward matrix, so it comes off before the inverse.
        const double c[3] = {first[x] - m_offset[0], second[x] - m_offset[1], third[x] - m_offset[2]};
        for (int i = 0; i < 3; ++i)
            bgr[2 - i] = ToByte(m_inverse[i][0] * c[0] + m_inverse[i][1] * c[1] + m_inverse[i][2] * c[2]);
    }
}
