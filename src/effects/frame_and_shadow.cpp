// Solid frame and drop shadow: the picture on a larger canvas filled with the background.
#include <algorithm>
#include <cmath>

#include "effects/frames.h"
#include "effects/transparency.h"

namespace {

int64_t Clamp(int64_t v, int64_t low, int64_t high) { return std::min(std::max(v, low), high); }

// Every pixel at horizontal distance i and vertical distance j + 1 from a picture corner with
// i² + (j + 1)² ≤ t².
void PaintRoundedCorners(CPixelWriter& canvas, int64_t x, int64_t y, int64_t w, int64_t h, int64_t t, RGBQUAD colour) {
    // Beyond these distances every corner pixel falls outside the canvas.
    const int64_t lastI = std::min(t, std::max<int64_t>(x, 0));
    const int64_t rowLimit = std::max<int64_t>(y, 0);
    for (int64_t i = 1; i <= lastI; ++i) {
        const auto n = static_cast<int64_t>(std::sqrt(static_cast<double>(t * t - i * i)));
        for (int64_t j = 0; j < std::min(n, rowLimit); ++j) {
            canvas.SetClipped(x - i, y - 1 - j, colour);
            canvas.SetClipped(x + w - 1 + i, y - 1 - j, colour);
            canvas.SetClipped(x - i, y + h + j, colour);
            canvas.SetClipped(x + w - 1 + i, y + h + j, colour);
        }
    }
}

// The shadow over one canvas pixel with the picture's weight a. In the straight bands a is a
// single-precision quotient and the shadow's share is rounded to single precision.
RGBQUAD ShadeBand(RGBQUAD pixel, RGBQUAD shadow, float a) {
    auto mix = [a](uint8_t value, uint8_t shade) {
        const float share = static_cast<float>(shade * (1.0 - a));
        return TruncateChannel(value * static_cast<double>(a) + share);
    };
    return RGBQUAD{mix(pixel.rgbBlue, shadow.rgbBlue), mix(pixel.rgbGreen, shadow.rgbGreen),
                   mix(pixel.rgbRed, shadow.rgbRed), 0};
}

// In the rounded parts a grows with the distance d = √(k² + j²) from the rounding's centre.
RGBQUAD ShadeRound(RGBQUAD pixel, RGBQUAD shadow, int64_t k, int64_t j, int64_t t) {
    const double d = std::sqrt(static_cast<double>(k * k + j * j));
    const float a = d <= static_cast<double>(t) ? static_cast<float>(d / static_cast<double>(t)) : 1.0f;
    const float rest = static_cast<float>(1.0 - a);
    auto mix = [a, rest](uint8_t value, uint8_t shade) {
        return TruncateChannel(value * static_cast<double>(a) + shade * static_cast<double>(rest));
    };
    return RGBQUAD{mix(pixel.rgbBlue, shadow.rgbBlue), mix(pixel.rgbGreen, shadow.rgbGreen),
                   mix(pixel.rgbRed, shadow.rgbRed), 0};
}

// A new canvas with room for the paddings on both sides, filled with the background; the
// background picture is released before the paste.
CEffectResult MakePaddedCanvas(const CPicture& source, int64_t paddingX, int64_t paddingY, COLORREF colour,
                               bool usePicture, const std::string& path, std::unique_ptr<CPicture>& canvas) {
    CEffectBackground background;
    if (CEffectResult read = background.Prepare(colour, usePicture, path); !read.Ok()) return read;
    const int64_t width = int64_t{source.GetWidth()} + 2 * paddingX,
                  height = int64_t{source.GetHeight()} + 2 * paddingY;
    if (CEffectResult made = MakeNewCanvas(source, width, height, canvas); !made.Ok()) return made;
    CPixelWriter pixels(*canvas);
    background.Fill(pixels);
    return CEffectResult::Done();
}

class CShadowPainter {
public:
    CShadowPainter(CPixelWriter& canvas, int64_t x, int64_t y, int64_t w, int64_t h, int64_t t, RGBQUAD shadow)
        : m_canvas(canvas),
          m_x(x),
          m_y(y),
          m_w(w),
          m_h(h),
          m_t(t),
          m_shadow(shadow),
          m_cw(canvas.Width()),
          m_ch(canvas.Height()) {}

    void Paint() {
        RightBand();
        // Lower band, corner and rounded start lie below the picture; the rounded end of the right
        // band climbs with j. Skip the j where all of them fall outside the canvas.
        const int64_t belowEnd = Clamp(std::max(m_y, m_x + 1), 0, m_t);
        const int64_t endRow0 = m_y + m_h - 2 * m_t + 1;
        const int64_t roundEndFirst = std::max<int64_t>(0, -endRow0);
        const int64_t roundEndLast = std::min(m_t, m_ch - endRow0);
        for (int64_t j = 0; j < m_t; ++j) {
            if (j >= belowEnd) {
                j = std::max(j, roundEndFirst);
                if (j >= roundEndLast) break;
            }
            LowerBand(j);
            Corner(j);
            RoundedStart(j);
            RoundedEnd(j);
        }
    }

private:
    void ShadeAt(int64_t px, int64_t py, float a) {
        if (!m_canvas.Contains(px, py)) return;
        const auto ux = static_cast<uint32_t>(px), uy = static_cast<uint32_t>(py);
        m_canvas.Set(ux, uy, ShadeBand(m_canvas.Get(ux, uy), m_shadow, a));
    }

    void ShadeRoundAt(int64_t px, int64_t py, int64_t k, int64_t j) {
        if (!m_canvas.Contains(px, py)) return;
        const auto ux = static_cast<uint32_t>(px), uy = static_cast<uint32_t>(py);
        m_canvas.Set(ux, uy, ShadeRound(m_canvas.Get(ux, uy), m_shadow, k, j, m_t));
    }

    float Weight(int64_t i) const { return static_cast<float>(i) / static_cast<float>(m_t); }

    void RightBand() {
        const int64_t lastI = std::min(m_t, m_cw - m_x - m_w);
        const int64_t firstRow = std::max<int64_t>(m_y, 0);
        const int64_t lastRow = std::min(m_y + m_h - 2 * m_t, m_ch - 1);
        for (int64_t i = 0; i < lastI; ++i) {
            const float a = Weight(i);
            for (int64_t row = firstRow; row <= lastRow; ++row) ShadeAt(m_x + m_w + i, row, a);
        }
    }

    void LowerBand(int64_t j) {
        const int64_t row = m_y - 1 - j;
        if (row < 0 || row >= m_ch) return;
        const float a = Weight(j);
        const int64_t first = std::max<int64_t>(m_x + 2 * m_t, 0);
        const int64_t last = std::min(m_x + m_w - 1, m_cw - 1);
        for (int64_t column = first; column <= last; ++column) ShadeAt(column, row, a);
    }

    // The shadow's outer corner: each value is written twice, mirrored about the diagonal. The
    // first position may lie outside the canvas; it is then read as the kit reads outside.
    void Corner(int64_t j) {
        const int64_t lastK = std::min(j, std::max<int64_t>({m_x, m_y, 0}));
        for (int64_t k = 0; k < lastK; ++k) {
            const int64_t x1 = m_x + m_w + k, y1 = m_y - 1 - j;
            const int64_t x2 = m_x + m_w - 1 + j, y2 = m_y - 1 - k;
            if (!m_canvas.Contains(x1, y1) && !m_canvas.Contains(x2, y2)) continue;
            const RGBQUAD shaded = ShadeRound(m_canvas.GetOrOutside(x1, y1), m_shadow, k, j, m_t);
            m_canvas.SetClipped(x1, y1, shaded);
            m_canvas.SetClipped(x2, y2, shaded);
        }
    }

    void RoundedStart(int64_t j) {
        const int64_t row = m_y - 1 - j;
        if (row < 0 || row >= m_ch) return;
        const int64_t x0 = m_x + 2 * m_t - 1;
        // Column x0 - k must lie inside the canvas.
        const int64_t firstK = std::max<int64_t>(0, x0 - m_cw + 1);
        const int64_t lastK = std::min(m_t - 2, x0);
        for (int64_t k = firstK; k <= lastK; ++k) ShadeRoundAt(x0 - k, row, k, j);
    }

    void RoundedEnd(int64_t j) {
        const int64_t row = m_y + m_h - 2 * m_t + 1 + j;
        if (row < 0 || row >= m_ch) return;
        const int64_t lastK = std::min(m_t - 2, m_cw - m_x - m_w - 1);
        for (int64_t k = 0; k <= lastK; ++k) ShadeRoundAt(m_x + m_w + k, row, k, j);
    }

    CPixelWriter& m_canvas;
    const int64_t m_x, m_y, m_w, m_h, m_t;
    const RGBQUAD m_shadow;
    const int64_t m_cw, m_ch;
};

}  // namespace

CEffectResult SolidFrame(const CPicture& source, std::unique_ptr<CPicture>& output, const SSolidFrameArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    const int64_t w = source.GetWidth(), h = source.GetHeight(), t = settings.thickness;
    // Compared unsigned: a negative padding is never widened, a negative thickness always widens.
    const int64_t x = static_cast<uint32_t>(settings.thickness) > static_cast<uint32_t>(settings.paddingX)
                          ? t + 2
                          : settings.paddingX;
    const int64_t y = static_cast<uint32_t>(settings.thickness) > static_cast<uint32_t>(settings.paddingY)
                          ? t + 2
                          : settings.paddingY;

    std::unique_ptr<CPicture> canvas;
    const CEffectResult made = MakePaddedCanvas(source, x, y, settings.backgroundColour, settings.useBackgroundPicture,
                                                settings.backgroundPath, canvas);
    if (!made.Ok()) return made;
    CPixelWriter pixels(*canvas);

    if (t > 0) {
        const RGBQUAD border = RGBtoRGBQUAD(settings.borderColour);
        pixels.FillRect(x - t, y, x, y + h, border);
        pixels.FillRect(x + w, y, x + w + t, y + h, border);
        const int64_t left = settings.roundedCorners ? x : x - t;
        const int64_t right = settings.roundedCorners ? x + w : x + w + t;
        pixels.FillRect(left, y - t, right, y, border);
        pixels.FillRect(left, y + h, right, y + h + t, border);
        if (settings.roundedCorners) PaintRoundedCorners(pixels, x, y, w, h, t, border);
    }
    PasteSource(*canvas, source, x, y);
    output = std::move(canvas);
    return CEffectResult::Done();
}

CEffectResult DropShadow(const CPicture& source, std::unique_ptr<CPicture>& output, const SDropShadowArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    const int64_t w = source.GetWidth(), h = source.GetHeight(), x = settings.paddingX, y = settings.paddingY;

    std::unique_ptr<CPicture> canvas;
    const CEffectResult made = MakePaddedCanvas(source, x, y, settings.backgroundColour, settings.useBackgroundPicture,
                                                settings.backgroundPath, canvas);
    if (!made.Ok()) return made;
    CPixelWriter pixels(*canvas);

    const RGBQUAD shadow = RGBtoRGBQUAD(settings.shadowColour);
    if (settings.drawBorder) {
        pixels.FillRect(x - 1, y, x, y + h, shadow);
        pixels.FillRect(x + w, y, x + w + 1, y + h, shadow);
        pixels.FillRect(x - 1, y - 1, x + w + 1, y, shadow);
        pixels.FillRect(x - 1, y + h, x + w + 1, y + h + 1, shadow);
    }
    if (settings.thickness >= 1) CShadowPainter(pixels, x, y, w, h, settings.thickness, shadow).Paint();
    PasteSource(*canvas, source, x, y);
    output = std::move(canvas);
    return CEffectResult::Done();
}
