// Blend edges: the picture's outer band dissolves into a colour or a tiled picture.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "effects/frames.h"
#include "effects/random.h"
#include "effects/transparency.h"

namespace {

// The single-precision value of 1/32767 that scales a draw to the band.
constexpr float kDrawScale = 1.0f / 32767.0f;

// The picture's original pixels within depth + 1 of an edge, as blue, green, red triples: the band is
// changed in place, and some of its pixels are read again after they were written. Whole rows near
// the top and bottom, the two ends of the rows between.
class CEdgeBandCopy {
public:
    CEdgeBandCopy(const CPixelReader& picture, int64_t depth)
        : m_width(picture.Width()),
          m_height(picture.Height()),
          m_depth(depth),
          m_left(static_cast<uint32_t>(std::min<int64_t>(depth + 1, m_width))),
          m_right(static_cast<uint32_t>(std::max<int64_t>(m_left, m_width - depth - 1))),
          m_start(m_height) {
        size_t bytes = 0;
        for (uint32_t y = 0; y < m_height; ++y) {
            m_start[y] = bytes;
            bytes += size_t{Kept(y)} * 3;
        }
        m_pixels.resize(bytes);
        for (uint32_t y = 0; y < m_height; ++y) {
            uint8_t* row = &m_pixels[m_start[y]];
            if (IsWhole(y)) {
                picture.ReadBgr(0, y, m_width, row);
                continue;
            }
            picture.ReadBgr(0, y, m_left, row);
            picture.ReadBgr(m_right, y, m_width - m_right, row + size_t{m_left} * 3);
        }
    }
    // Pixel (x, y) and the kept pixels after it in its row; x lies in the band.
    const uint8_t* At(uint32_t x, uint32_t y) const {
        const size_t column = IsWhole(y) || x < m_left ? x : size_t{m_left} + (x - m_right);
        return &m_pixels[m_start[y] + column * 3];
    }
    RGBQUAD Get(uint32_t x, uint32_t y) const {
        const uint8_t* p = At(x, y);
        return RGBQUAD{p[0], p[1], p[2], 0};
    }

private:
    bool IsWhole(uint32_t y) const { return y <= m_depth || int64_t{y} >= int64_t{m_height} - m_depth - 1; }
    uint32_t Kept(uint32_t y) const { return IsWhole(y) ? m_width : m_left + (m_width - m_right); }

    const uint32_t m_width, m_height;
    const int64_t m_depth;
    // Rows between keep columns 0 .. m_left - 1 and m_right .. width - 1.
    const uint32_t m_left, m_right;
    std::vector<size_t> m_start;
    std::vector<uint8_t> m_pixels;
};

class CEdgeBlender {
public:
    // Keeps the band's original pixels before anything is written. Each write tells kept whether it
    // painted the pixel or put the picture's own back.
    CEdgeBlender(CPicture& picture, int64_t size, const CEffectBackground& background, CKeptAlpha& kept)
        : m_original(CPixelReader(picture), size),
          m_kept(kept),
          m_canvas(picture),
          m_w(m_canvas.Width()),
          m_h(m_canvas.Height()),
          m_s(size),
          m_colour(background.Colour()),
          m_colour_bgr{m_colour.rgbBlue, m_colour.rgbGreen, m_colour.rgbRed},
          m_usePicture(background.UsesPicture()) {}

    // The band x < s, x > W − s, y < s or y > H − s takes the tiled picture.
    void FillBand(const CEffectBackground& background) {
        const int64_t leftEnd = std::min(m_s, m_w), rightStart = std::max<int64_t>(m_w - m_s + 1, 0);
        for (int64_t y = 0; y < m_h; ++y) {
            const auto uy = static_cast<uint32_t>(y);
            if (y < m_s || y > m_h - m_s) {
                background.FillRun(m_canvas, 0, uy, static_cast<uint32_t>(m_w));
                m_kept.Painted(0, uy, static_cast<uint32_t>(m_w));
                continue;
            }
            background.FillRun(m_canvas, 0, uy, static_cast<uint32_t>(leftEnd));
            m_kept.Painted(0, uy, static_cast<uint32_t>(leftEnd));
            if (rightStart < m_w) {
                background.FillRun(m_canvas, static_cast<uint32_t>(rightStart), uy,
                                   static_cast<uint32_t>(m_w - rightStart));
                m_kept.Painted(static_cast<uint32_t>(rightStart), uy, static_cast<uint32_t>(m_w - rightStart));
            }
        }
    }

    void Fade();
    void RandomPattern();
    void Jagged();

private:
    // How far the band reaches at position v of an axis of the given length: it narrows to a
    // point toward the other axis' edges.
    int64_t Depth(int64_t v, int64_t length) const { return v < m_s ? v : (v > length - m_s ? length - v : m_s); }

    double Scaled(int draw) const {
        return static_cast<double>(draw) * static_cast<double>(kDrawScale) *
               static_cast<double>(static_cast<float>(m_s));
    }
    double ScaledDraw() const { return Scaled(NextRandom()); }
    // For each depth v from 0 to deepest, the largest draw whose scaled value is at most v (-1 where
    // none is): comparing draws with it spares the arithmetic per pixel.
    std::vector<int> KeepLimits(int64_t deepest) const {
        std::vector<int> limit(static_cast<size_t>(deepest) + 1, -1);
        for (int draw = 0; draw <= kRandomMax; ++draw)
            if (const double v = std::ceil(Scaled(draw)); v <= static_cast<double>(deepest))
                limit[static_cast<size_t>(v)] = draw;
        for (size_t v = 1; v < limit.size(); ++v) limit[v] = std::max(limit[v], limit[v - 1]);
        return limit;
    }
    // A depth for the jagged edge: within s div 3 of the one before unless that was 0.
    int64_t DrawDepth() {
        auto d = static_cast<int64_t>(ScaledDraw());
        if (m_prev != 0)
            while (std::abs(d - m_prev) > m_s / 3) d = static_cast<int64_t>(ScaledDraw());
        m_prev = d;
        return d;
    }

    RGBQUAD Background(uint32_t x, uint32_t y) const { return m_usePicture ? m_canvas.Get(x, y) : m_colour; }

    // Fade tables of one weight w: p·w div s and (s − w)·b div s for every channel value.
    const std::array<uint8_t, 512>& FadeTable(int64_t w) {
        if (m_fade.empty()) m_fade.resize(static_cast<size_t>(std::min(m_s, std::max(m_w, m_h)) + 1));
        auto& entry = m_fade[static_cast<size_t>(w)];
        if (!entry) {
            entry = std::make_unique<std::array<uint8_t, 512>>();
            for (int64_t v = 0; v < 256; ++v) {
                (*entry)[v] = static_cast<uint8_t>(v * w / m_s);
                (*entry)[256 + v] = static_cast<uint8_t>((m_s - w) * v / m_s);
            }
        }
        return *entry;
    }
    // Full weight (w = s) gives the picture's pixel back.
    void FadeAt(int64_t x, int64_t y, const std::array<uint8_t, 512>& t, bool full) {
        if (!m_canvas.Contains(x, y)) return;
        const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
        if (m_kept.Active()) {
            if (full) m_kept.Kept(ux, uy);
            else m_kept.Painted(ux, uy);
        }
        if (!m_canvas.IsDirect()) {
            const RGBQUAD p = m_original.Get(ux, uy), b = Background(ux, uy);
            m_canvas.Set(ux, uy,
                         RGBQUAD{static_cast<uint8_t>(t[p.rgbBlue] + t[256 + b.rgbBlue]),
                                 static_cast<uint8_t>(t[p.rgbGreen] + t[256 + b.rgbGreen]),
                                 static_cast<uint8_t>(t[p.rgbRed] + t[256 + b.rgbRed]), 0});
            return;
        }
        uint8_t* target = m_canvas.RowBgr(uy) + size_t{ux} * 3;
        const uint8_t* p = m_original.At(ux, uy);
        const uint8_t* b = m_usePicture ? target : m_colour_bgr.data();
        const uint8_t blue = static_cast<uint8_t>(t[p[0]] + t[256 + b[0]]);
        const uint8_t green = static_cast<uint8_t>(t[p[1]] + t[256 + b[1]]);
        const uint8_t red = static_cast<uint8_t>(t[p[2]] + t[256 + b[2]]);
        target[0] = blue;
        target[1] = green;
        target[2] = red;
    }

    // A pixel of the random pattern: the picture when kept (if restore, else the pixel stays), else
    // the colour (the tiled picture stays). Whether a pixel is kept is a coin toss, so 24-bit pixels
    // choose what to copy without a branch.
    void Speckle(int64_t x, int64_t y, bool keep, bool restore = true) {
        if (!m_canvas.Contains(x, y)) return;
        const auto ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
        if (m_kept.Active()) {
            if (keep && restore) m_kept.Kept(ux, uy);
            else if (!keep && !m_usePicture) m_kept.Painted(ux, uy);
        }
        if (!m_canvas.IsDirect()) {
            if (keep && restore) m_canvas.Set(ux, uy, m_original.Get(ux, uy));
            else if (!keep && !m_usePicture) m_canvas.Set(ux, uy, m_colour);
            return;
        }
        uint8_t* target = m_canvas.RowBgr(uy) + size_t{ux} * 3;
        const uint8_t* kept = restore ? m_original.At(ux, uy) : target;
        const uint8_t* dropped = m_usePicture ? target : m_colour_bgr.data();
        const uint8_t* from = keep ? kept : dropped;
        const uint8_t blue = from[0], green = from[1], red = from[2];
        target[0] = blue;
        target[1] = green;
        target[2] = red;
    }

    // Columns first to end - 1 of row y: the colour (unless the tiled picture stays) or the picture.
    void ColourRun(int64_t y, int64_t first, int64_t end) {
        first = std::max<int64_t>(first, 0);
        end = std::min(end, m_w);
        if (!m_usePicture && first < end && y >= 0 && y < m_h) {
            const auto ux = static_cast<uint32_t>(first), uy = static_cast<uint32_t>(y);
            m_canvas.Fill(ux, uy, static_cast<uint32_t>(end - first), m_colour);
            m_kept.Painted(ux, uy, static_cast<uint32_t>(end - first));
        }
    }
    void RestoreRun(int64_t y, int64_t first, int64_t end) {
        first = std::max<int64_t>(first, 0);
        end = std::min(end, m_w);
        if (first >= end || y < 0 || y >= m_h) return;
        const auto ux = static_cast<uint32_t>(first), uy = static_cast<uint32_t>(y);
        m_canvas.WriteBgr(ux, uy, static_cast<uint32_t>(end - first), m_original.At(ux, uy));
        if (m_kept.Active())
            for (uint32_t x = ux; x < static_cast<uint32_t>(end); ++x) m_kept.Kept(x, uy);
    }

    const CEdgeBandCopy m_original;
    CKeptAlpha& m_kept;
    CPixelWriter m_canvas;
    const int64_t m_w, m_h, m_s;
    const RGBQUAD m_colour;
    const std::array<uint8_t, 3> m_colour_bgr;
    const bool m_usePicture;
    int64_t m_prev = 0;
    std::vector<std::unique_ptr<std::array<uint8_t, 512>>> m_fade;
};

void CEdgeBlender::Fade() {
    for (int64_t y = 0; y < m_h; ++y) {
        // Past x = W both the pixel and its far twin fall outside.
        const int64_t last = std::min(Depth(y, m_h), m_w);
        for (int64_t x = 0; x <= last; ++x) {
            const auto& table = FadeTable(x);
            FadeAt(x, y, table, x == m_s);
            if (x >= 1) FadeAt(m_w - x, y, table, x == m_s);
        }
    }
    // Column by column; every column is independent of the others, so the columns advance
    // together one depth at a time, row by row in memory.
    std::vector<int64_t> depth(static_cast<size_t>(m_w));
    int64_t deepest = -1;
    for (int64_t x = 0; x < m_w; ++x) {
        depth[static_cast<size_t>(x)] = std::min(Depth(x, m_w), m_h);
        deepest = std::max(deepest, depth[static_cast<size_t>(x)]);
    }
    for (int64_t y = 0; y <= deepest; ++y) {
        const auto& table = FadeTable(y);
        const bool full = y == m_s;
        for (int64_t x = 0; x < m_w; ++x)
            if (depth[static_cast<size_t>(x)] >= y) FadeAt(x, y, table, full);
        if (y == 0) continue;
        for (int64_t x = 0; x < m_w; ++x)
            if (depth[static_cast<size_t>(x)] >= y) FadeAt(x, m_h - y, table, full);
    }
}

void CEdgeBlender::RandomPattern() {
    // Draws for pixels that cannot land in the picture are skipped, not made.
    const int64_t lastX = std::min(m_s - 1, m_w), lastY = std::min(m_s - 1, m_h);
    const std::vector<int> limit = KeepLimits(std::max<int64_t>({lastX, lastY, 0}));
    const auto skippedX = static_cast<uint64_t>(std::max<int64_t>(0, m_s - 1 - lastX)) * 2;
    std::vector<int> draws(static_cast<size_t>(std::max<int64_t>({lastX, lastY, 0})) * 2);
    for (int64_t y = 0; y < m_h; ++y) {
        NextRandoms(draws.data(), static_cast<size_t>(std::max<int64_t>(lastX, 0)) * 2);
        for (int64_t x = 1; x <= lastX; ++x) {
            const size_t at = static_cast<size_t>(x - 1) * 2;
            Speckle(x, y, draws[at] <= limit[static_cast<size_t>(x)]);
            Speckle(m_w - x, y, draws[at + 1] <= limit[static_cast<size_t>(x)]);
        }
        SkipRandom(skippedX);
    }
    // Columns are drawn one after the other but applied a block at a time, row by row, so that the
    // band's rows stay in the cache; no two columns touch the same pixel.
    if (lastY < 1) return;
    constexpr int64_t kBlock = 64;
    const auto skippedY = static_cast<uint64_t>(std::max<int64_t>(0, m_s - 1 - lastY)) * 2;
    const auto perColumn = static_cast<size_t>(lastY) * 2;
    std::vector<uint8_t> keep(perColumn * kBlock);
    for (int64_t left = 0; left < m_w; left += kBlock) {
        const int64_t columns = std::min(kBlock, m_w - left);
        for (int64_t c = 0; c < columns; ++c) {
            NextRandoms(draws.data(), perColumn);
            uint8_t* kept = &keep[static_cast<size_t>(c) * perColumn];
            for (size_t i = 0; i < perColumn; ++i) kept[i] = draws[i] <= limit[i / 2 + 1];
            SkipRandom(skippedY);
        }
        for (int64_t y = 1; y <= lastY; ++y)
            for (int64_t c = 0; c < columns; ++c) {
                const int64_t x = left + c;
                const bool inMiddle = m_s < x && x < m_w - m_s;
                const uint8_t* kept = &keep[static_cast<size_t>(c) * perColumn + static_cast<size_t>(y - 1) * 2];
                Speckle(x, y, kept[0], inMiddle);
                Speckle(x, m_h - y, kept[1], inMiddle);
            }
    }
}

void CEdgeBlender::Jagged() {
    for (int64_t y = 0; y < m_h; ++y) {
        const int64_t near = DrawDepth();
        ColourRun(y, 1, near);
        RestoreRun(y, near, m_s);
        // Far pixels W − x for x in [1, far) and [far, s).
        const int64_t far = DrawDepth();
        ColourRun(y, m_w - far + 1, m_w);
        RestoreRun(y, m_w - m_s + 1, m_w - far + 1);
    }
    // Depths are drawn column by column, then applied row by row; columns do not interact.
    std::vector<int64_t> lower(static_cast<size_t>(m_w)), upper(static_cast<size_t>(m_w));
    for (int64_t x = 0; x < m_w; ++x) {
        lower[static_cast<size_t>(x)] = DrawDepth();
        upper[static_cast<size_t>(x)] = DrawDepth();
    }
    auto applyRow = [this](int64_t band, int64_t y, const std::vector<int64_t>& depths) {
        for (int64_t x = 0; x < m_w; ++x) {
            const int64_t d = depths[static_cast<size_t>(x)];
            if (band >= d) RestoreRun(y, x, x + 1);
            else if (band >= 1) ColourRun(y, x, x + 1);
        }
    };
    const int64_t rows = std::min(m_s, m_h + 1);
    for (int64_t band = 0; band < rows; ++band) applyRow(band, band, lower);
    for (int64_t band = 0; band < rows; ++band) applyRow(band, m_h - band, upper);
}

}  // namespace

CEffectResult BlendEdges(CPicture& source, std::unique_ptr<CPicture>& output, const SBlendEdgesArgs& settings) {
    if (settings.borderSize <= 0) return CEffectResult::Done(1);
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    if (settings.style != BLEND_FADE && settings.style != BLEND_RANDOM_PATTERN && settings.style != BLEND_JAGGED)
        return CEffectResult::Failed("Unknown edge style " + std::to_string(settings.style));
    CEffectBackground background;
    if (CEffectResult read =
            background.Prepare(settings.backgroundColour, settings.useBackgroundPicture, settings.backgroundPath);
        !read.Ok())
        return read;

    SeedRandomFromClock();
    output.reset();
    CKeptAlpha kept(source, background);
    CEdgeBlender blender(source, settings.borderSize, background, kept);
    if (background.UsesPicture()) blender.FillBand(background);
    background.Release();
    switch (settings.style) {
    case BLEND_FADE: blender.Fade(); break;
    case BLEND_RANDOM_PATTERN: blender.RandomPattern(); break;
    default: blender.Jagged(); break;
    }
    kept.Finish();
    return CEffectResult::Done();
}
