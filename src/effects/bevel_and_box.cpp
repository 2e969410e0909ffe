// 3D border and indented box: a raised or sunken look in shades of one colour.
#include <algorithm>
#include <array>

#include "effects/frames.h"
#include "effects/transparency.h"

namespace {

// Each channel multiplied by f, truncated and capped at 255.
RGBQUAD Scale(RGBQUAD colour, double f) {
    return RGBQUAD{TruncateChannel(colour.rgbBlue * f), TruncateChannel(colour.rgbGreen * f),
                   TruncateChannel(colour.rgbRed * f), 0};
}

// The bevel's factor at depth i of t: computed in double, then rounded to single precision.
double Shade(double base, double slope, int64_t i, int64_t t) {
    return static_cast<float>(base + slope * static_cast<double>(i) / static_cast<double>(t));
}

CEffectResult FramedBorder3D(const CPicture& source, std::unique_ptr<CPicture>& output, int64_t ox, int64_t oy,
                             int64_t t, RGBQUAD colour, bool innerLine) {
    const int64_t w = source.GetWidth(), h = source.GetHeight();
    const int64_t p = ox + t, q = oy + t, line = innerLine ? 1 : 0;
    std::unique_ptr<CPicture> canvas;
    if (CEffectResult made = MakeNewCanvas(source, w + 2 * p + line, h + 2 * q + line, canvas); !made.Ok()) return made;
    CPixelWriter pixels(*canvas);
    const int64_t wc = pixels.Width(), hc = pixels.Height();

    // Bars below and above, mitred by i ≤ c and i ≤ wc − c − ox; the side bars drawn next win.
    for (int64_t i = 0; i < t; ++i) {
        const int64_t first = std::max(ox, i), last = std::min(wc - ox - 1, wc - ox - i);
        pixels.FillRect(first, hc - 1 - oy - i, last + 1, hc - oy - i, Scale(colour, Shade(1.1, 0.29, i, t)));
        pixels.FillRect(first, oy + i, last + 1, oy + i + 1, Scale(colour, Shade(0.5, -0.2, i, t)));
    }
    for (int64_t i = 0; i < t; ++i) {
        const int64_t first = std::max(oy, i), last = std::min(hc - oy - 1, hc - oy - i);
        pixels.FillRect(ox + i, first, ox + i + 1, last + 1, Scale(colour, Shade(0.9, 0.25, i, t)));
        pixels.FillRect(wc - 1 - ox - i, first, wc - ox - i, last + 1, Scale(colour, Shade(0.7, -0.2, i, t)));
    }
    if (innerLine) {
        const RGBQUAD black{};
        pixels.FillRect(p + 1, q, p + w + 1, q + 1, black);
        pixels.FillRect(p + 1, q + h + 1, p + w + 1, q + h + 2, black);
        pixels.FillRect(p, q + 1, p + 1, q + h + 1, black);
        pixels.FillRect(p + w + 1, q + 1, p + w + 2, q + h + 1, black);
    }
    // The frame has no background: what a transparent picture shows, for programs that ignore its
    // alpha, is white.
    if (HasAlpha(source)) pixels.FillRect(p + line, q + line, p + line + w, q + line + h, kPlainBackground);
    PasteSource(*canvas, source, p + line, q + line);
    output = std::move(canvas);
    return CEffectResult::Done();
}

// The first sample offset m ≥ k + 1 that brings position + (t − m) div 3 below limit; t at the latest.
int64_t PullBack(int64_t position, int64_t k, int64_t t, int64_t limit) {
    const int64_t room = limit - position;  // (t − m) div 3 < room  ⇔  m > t − 3·room
    const int64_t m = std::min(t, std::max(k + 1, t - 3 * room + 1));
    return position + (t - m) / 3;
}

// The picture's own edges bevelled in place. Reads see the changes made so far.
void TransparentBorder3D(CPicture& picture, int64_t t) {
    CKeptAlpha kept(picture);
    CPixelWriter pixels(picture);
    const int64_t w = pixels.Width(), h = pixels.Height();
    auto scaleInto = [&pixels, &kept](int64_t x, int64_t y, RGBQUAD from, double f) {
        if (!pixels.Contains(x, y)) return;
        pixels.Set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), Scale(from, f));
        kept.Painted(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    };
    for (int64_t c = 0; c < w; ++c) {
        const int64_t n = c < t ? c : (c > w - t ? w - c : t);
        // Rows past the top are neither written nor mirrored back into the picture.
        const int64_t lastK = std::min(n, h);
        for (int64_t k = 0; k <= lastK; ++k) {
            int64_t s = c + (t - k) / 3;
            if (k < n && s >= w - k) s = PullBack(c, k, t, w - k);
            scaleInto(c, k, pixels.GetOrOutside(s, k), 0.65);
            if (k >= 1) scaleInto(c, h - k, pixels.GetOrOutside(s, h - k), 1.3);
        }
    }
    for (int64_t r = 0; r < h; ++r) {
        const int64_t n = r < t ? r : (r > h - t ? h - r : t);
        const int64_t endK = std::min(n, w + 1);
        for (int64_t k = 0; k < endK; ++k) {
            int64_t s = r + (t - k) / 3;
            if (s >= h - k) s = PullBack(r, k, t, h - k);
            scaleInto(k, r, pixels.GetOrOutside(k, s), 1.2);
            if (k >= 1) scaleInto(w - k, r, pixels.GetOrOutside(w - k, s), 0.6);
        }
    }
    kept.Finish();
}

// Blends each channel with the bar colour by integer percent; tables per channel.
class CBarBlender {
public:
    CBarBlender(RGBQUAD colour, int64_t opacity) {
        const std::array<uint8_t, 3> bar{colour.rgbBlue, colour.rgbGreen, colour.rgbRed};
        for (size_t channel = 0; channel < 3; ++channel)
            for (int64_t c = 0; c < 256; ++c) {
                const int64_t value = c * opacity / 100 + bar[channel] * (100 - opacity) / 100;
                m_table[channel][c] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
            }
    }
    RGBQUAD operator()(RGBQUAD c) const {
        return RGBQUAD{m_table[0][c.rgbBlue], m_table[1][c.rgbGreen], m_table[2][c.rgbRed], 0};
    }

private:
    std::array<std::array<uint8_t, 256>, 3> m_table{};
};

}  // namespace

CEffectResult Border3D(CPicture& source, std::unique_ptr<CPicture>& output, const SBorder3DArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    if (!settings.transparent)
        return FramedBorder3D(source, output, settings.marginX, settings.marginY, settings.thickness,
                              RGBtoRGBQUAD(settings.colour), settings.innerLine);
    TransparentBorder3D(source, settings.thickness);
    output.reset();
    return CEffectResult::Done();
}

CEffectResult IndentedBox(const CPicture& source, std::unique_ptr<CPicture>& output, const SIndentedBoxArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    std::unique_ptr<CPicture> canvas = MakeCopyCanvas(source, KCanvasPixels::Copied);
    CKeptAlpha kept(*canvas);
    // Blends read the picture as laid over the background, unchanged by the bars.
    const CPicture laidOver = kept.Active() ? CPicture(*canvas, true, false, false) : CPicture();
    const CPixelReader from(kept.Active() ? laidOver : source);
    CPixelWriter pixels(*canvas);
    const int64_t w = from.Width(), h = from.Height(), bs = settings.barSize;
    const int64_t t = std::max(settings.top, 0), b = std::max(settings.bottom, 0), l = std::max(settings.left, 0),
                  r = std::max(settings.right, 0);
    const CBarBlender blend(RGBtoRGBQUAD(settings.colour), settings.opacity);

    // Every blend starts from the source, so where bars overlap a pixel is blended once.
    auto blendRun = [&](int64_t firstX, int64_t endX, int64_t y) {
        firstX = std::max<int64_t>(firstX, 0);
        endX = std::min(endX, w);
        for (int64_t x = firstX; x < endX; ++x) {
            const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
            pixels.Set(ux, uy, blend(from.Get(ux, uy)));
            kept.Painted(ux, uy);
        }
    };
    for (int64_t y = b; y < h - t; ++y) {
        if (settings.left >= 0) blendRun(settings.left, settings.left + bs, y);
        if (settings.right >= 0) blendRun(w - settings.right - bs, w - settings.right, y);
    }
    auto blendRows = [&](int64_t firstY, int64_t endY) {
        for (int64_t y = std::max<int64_t>(firstY, 0); y < std::min(endY, h); ++y) blendRun(l, w - r, y);
    };
    if (settings.bottom >= 0) blendRows(settings.bottom, settings.bottom + bs);
    if (settings.top >= 0) blendRows(h - settings.top - bs, h - settings.top);
    kept.Finish();
    output = std::move(canvas);
    return CEffectResult::Done();
}
