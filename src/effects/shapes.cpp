#include "effects/shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/parallel.h"

namespace {

int64_t Truncate(double v) { return static_cast<int64_t>(v); }

// Copies source pixels into canvas rows. The pixels are named by pointers to blue, green, red
// triples (Source gives them: into the source's rows, its palette or the outside colour), so that
// bounds and palettes are dealt with where a pixel is named, not again on every copy of it. A null
// pointer leaves the canvas pixel as it is. One per thread.
class CRowCopier {
public:
    CRowCopier(const CPicture& source, CPicture& canvas) : m_source(source), m_from(source), m_to(canvas) {
        RGBQUAD outside = source.GetPixelColor(-1, -1, false);
        m_outside = {outside.rgbBlue, outside.rgbGreen, outside.rgbRed};
        if (!m_from.IsDirect()) {
            // Every index a byte can hold, so that a stray one reads black.
            m_palette.resize(256 * 3);
            for (uint32_t i = 0; i < std::min(source.GetNumColors(), 256u); ++i) {
                const RGBQUAD c = source.GetPaletteColor(uint8_t(i));
                m_palette[i * 3] = c.rgbBlue;
                m_palette[i * 3 + 1] = c.rgbGreen;
                m_palette[i * 3 + 2] = c.rgbRed;
            }
        }
    }

    // Also asks for the pixel to be fetched into the cache: rows are copied after they are all named,
    // and the pixels of a row lie along a curve through the source, which no hardware foresees.
    const uint8_t* Source(int64_t x, int64_t y) const {
        if (!m_from.Contains(x, y)) return m_outside.data();
        if (m_from.IsDirect()) {
            const uint8_t* pixel = m_from.RowBgr(uint32_t(y)) + size_t(x) * 3;
            __builtin_prefetch(pixel);
            return pixel;
        }
        return m_palette.data() + size_t{m_source.GetPixelIndex(uint32_t(x), uint32_t(y))} * 3;
    }

    void CopyRow(uint32_t y, const uint8_t* const* pixels) {
        const uint32_t width = m_to.Width();
        if (!m_to.IsDirect()) {
            for (uint32_t x = 0; x < width; ++x)
                if (const uint8_t* p = pixels[x]) m_to.Set(x, y, RGBQUAD{p[0], p[1], p[2], 0});
            return;
        }
        uint8_t* row = m_to.RowBgr(y);
        for (uint32_t x = 0; x < width; ++x)
            if (const uint8_t* p = pixels[x]) std::memcpy(row + size_t{x} * 3, p, 3);
    }

private:
    const CPicture& m_source;
    CPixelReader m_from;
    CPixelWriter m_to;
    std::array<uint8_t, 3> m_outside{};
    std::vector<uint8_t> m_palette;
};

// SquareToDisc of the points ((x − cx) · aspect, dy) for x = 0 .. count − 1, with the column
// across it divided by the aspect, in fixed-length runs that the compiler turns into vector
// instructions (most of a squeeze's arithmetic).
class CDiscRow {
public:
    static constexpr uint32_t kRun = 64;
    void Compute(uint32_t count, float dy, float cx, float aspect) {
        m_across.resize((count + kRun - 1) / kRun * kRun);
        m_down.resize(m_across.size());
        for (uint32_t run = 0; run < count; run += kRun) {
            double* __restrict across = m_across.data() + run;
            double* __restrict down = m_down.data() + run;
            for (uint32_t i = 0; i < kRun; ++i) {
                const SDiscPoint p =
                    SquareToDisc((static_cast<float>(static_cast<int32_t>(run + i)) - cx) * aspect, dy);
                across[i] = double{p.a} / aspect;
                down[i] = p.b;
            }
        }
    }
    double Across(uint32_t x) const { return m_across[x]; }
    double Down(uint32_t x) const { return m_down[x]; }

private:
    std::vector<double> m_across, m_down;
};

// The squeeze shared by the oval (aspect = H / W) and the circle (aspect 1): canvas pixel (x, y)
// shows the source pixel (trunc(a / aspect + cx), trunc(b + cy)) where (a, b) is SquareToDisc of
// ((x − cx) · aspect, y − cy). Mirrored about the centre a point keeps its distance, so column
// 2·cx − x gives −a and row 2·cy − y gives −b: each group of four pixels is worked out once.
void SqueezeIntoDisc(const CPicture& source, CPicture& canvas, float cx, float cy, float aspect) {
    const uint32_t width = canvas.GetWidth(), height = canvas.GetHeight();
    const auto upperHalf = static_cast<uint32_t>(std::min<double>(std::floor(cy) + 1, height));
    uint32_t leftHalf = 0;
    while (leftHalf < width && static_cast<float>(leftHalf) <= cx) ++leftHalf;
    ParallelRows(upperHalf, [&](uint32_t begin, uint32_t end) {
        CRowCopier copier(source, canvas);
        CDiscRow disc;
        std::vector<const uint8_t*> upper(width), lower(width);
        for (uint32_t y = begin; y < end; ++y) {
            disc.Compute(leftHalf, static_cast<float>(y) - cy, cx, aspect);
            for (uint32_t x = 0; x < leftHalf; ++x) {
                const double across = disc.Across(x), down = disc.Down(x);
                const int64_t sy = Truncate(down + cy), mirrored = Truncate(-down + cy);
                const int64_t sx = Truncate(across + cx);
                upper[x] = copier.Source(sx, sy);
                lower[x] = copier.Source(sx, mirrored);
                const double opposite = 2 * double{cx} - x;
                if (opposite < width && opposite != x) {
                    const int64_t oppositeX = Truncate(-across + cx);
                    upper[size_t(opposite)] = copier.Source(oppositeX, sy);
                    lower[size_t(opposite)] = copier.Source(oppositeX, mirrored);
                }
            }
            copier.CopyRow(y, upper.data());
            const double mirrorRow = 2 * double{cy} - y;
            if (mirrorRow < height && mirrorRow != y) copier.CopyRow(uint32_t(mirrorRow), lower.data());
        }
    });
}

uint32_t SmallerSide(const CPicture& picture) { return std::min(picture.GetWidth(), picture.GetHeight()); }

// A copy canvas starts with the source's alpha plane as it lies; the shape moves the pixels, so it
// moves the plane too: the same shape drawn with the plane as a grey 24-bit picture (copied fast,
// where a palette picture would look up every pixel). Where the shape shows no pixel of the
// picture (the triangle's corners) the result is transparent.
template <typename Shape>
CEffectResult MoveAlphaPlane(const CPicture& source, CPicture& canvas, Shape&& shape) {
    if (!source.AlphaIsValid()) return CEffectResult::Done();
    CPicture alpha(source.GetWidth(), source.GetHeight(), 24), moved(canvas.GetWidth(), canvas.GetHeight(), 24);
    if (!alpha.IsValid()) return CEffectResult::Failed(alpha.GetLastError());
    if (!moved.IsValid()) return CEffectResult::Failed(moved.GetLastError());
    for (uint32_t y = 0; y < source.GetHeight(); ++y) {
        const uint8_t* levels = source.AlphaGetPointer(0, y);
        uint8_t* grey = alpha.GetBits(y);
        for (uint32_t x = 0; x < source.GetWidth(); ++x) std::memset(grey + size_t{x} * 3, levels[x], 3);
    }
    shape(alpha, moved);
    canvas.AlphaCreate();
    for (uint32_t y = 0; y < canvas.GetHeight(); ++y) {
        const uint8_t* grey = moved.GetBits(y);
        uint8_t* levels = canvas.AlphaGetPointer(0, y);
        for (uint32_t x = 0; x < canvas.GetWidth(); ++x) levels[x] = grey[size_t{x} * 3];
    }
    return CEffectResult::Done();
}

// Every row compressed toward the centre column; canvas pixels outside a row's span become 0 (on
// canvases of 8 bits or more, which may start as anything; smaller ones start cleared).
void CompressIntoTriangle(const CPicture& source, CPicture& canvas) {
    const uint32_t width = source.GetWidth(), height = source.GetHeight();
    const int64_t mid = width / 2;
    const float ratio = static_cast<float>(double(width) / height);
    ParallelRows(height, [&](uint32_t begin, uint32_t end) {
        CRowCopier copier(source, canvas);
        std::vector<const uint8_t*> pixels(width);
        std::vector<int32_t> shifts;
        for (uint32_t y = begin; y < end; ++y) {
            std::fill(pixels.begin(), pixels.end(), nullptr);
            const int64_t span = Truncate(double(height - y) * ratio * 0.5);
            // Every shift of the row first, in vector instructions: the same single-precision
            // quotients, each at most mid and so held by 32 bits.
            shifts.resize(size_t(std::max<int64_t>(span, 0)));
            {
                int32_t* __restrict shift = shifts.data();
                const auto middle = static_cast<float>(mid), spanWidth = static_cast<float>(span);
                for (size_t k = 0; k < shifts.size(); ++k)
                    shift[k] = static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(k)) * middle / spanWidth);
            }
            for (int64_t k = 0; k < span; ++k) {
                const int64_t shift = shifts[size_t(k)];
                for (const int64_t x : {mid - k, mid + k})
                    if (x >= 0 && x < width) pixels[size_t(x)] = copier.Source(x < mid ? mid - shift : mid + shift, y);
            }
            copier.CopyRow(y, pixels.data());
            if (canvas.GetBpp() < 8) continue;
            const size_t bytes = canvas.GetBpp() / 8;
            const int64_t first = span > 0 ? std::max<int64_t>(mid - span + 1, 0) : 0;
            const int64_t last = span > 0 ? std::min<int64_t>(mid + span, width) : 0;
            uint8_t* row = canvas.GetBits(y);
            std::memset(row, 0, size_t(first) * bytes);
            std::memset(row + size_t(last) * bytes, 0, size_t(width - last) * bytes);
        }
    });
}

}  // namespace

// Without a branch, so that the squeeze's loop over a row turns into vector instructions.
SDiscPoint SquareToDisc(float x, float y) {
    const double r = std::sqrt(double{x} * x + double{y} * y);
    // |r / x| or |r / y|, whichever the larger of |x| and |y| divides (|y| on a tie); at the centre r
    // is 0 and so is k.
    const double absX = std::fabs(x), absY = std::fabs(y);
    const double larger = absY < absX ? absX : absY;
    const double k = r / (larger == 0 ? 1.0 : larger);
    return {static_cast<float>(x * k), static_cast<float>(y * k)};
}

CEffectResult OvalShape(const CPicture& source, std::unique_ptr<CPicture>& output) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    // The squeeze names a pixel, inside the picture or outside it, for every canvas pixel.
    std::unique_ptr<CPicture> canvas = MakeCopyCanvas(source, KCanvasPixels::Overwritten);
    const uint32_t width = source.GetWidth(), height = source.GetHeight();
    auto squeeze = [width, height](const CPicture& from, CPicture& to) {
        SqueezeIntoDisc(from, to, static_cast<float>(width * 0.5), static_cast<float>(height * 0.5),
                        static_cast<float>(double(height) / width));
    };
    squeeze(source, *canvas);
    if (CEffectResult moved = MoveAlphaPlane(source, *canvas, squeeze); !moved.Ok()) return moved;
    output = std::move(canvas);
    return CEffectResult::Done();
}

CEffectResult CircleShape(CPicture& source, std::unique_ptr<CPicture>& output) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    CPicture square;
    const uint32_t side = SmallerSide(source);
    if (!source.Resample(side, side, 1, &square)) return CEffectResult::Failed(source.GetLastError());
    std::unique_ptr<CPicture> canvas = MakeCopyCanvas(square, KCanvasPixels::Overwritten);
    const float centre = static_cast<float>(side * 0.5);
    auto squeeze = [centre](const CPicture& from, CPicture& to) { SqueezeIntoDisc(from, to, centre, centre, 1.0f); };
    squeeze(square, *canvas);
    if (CEffectResult moved = MoveAlphaPlane(square, *canvas, squeeze); !moved.Ok()) return moved;
    output = std::move(canvas);
    return CEffectResult::Done();
}

CEffectResult SquareShape(CPicture& picture, std::unique_ptr<CPicture>&) {
    if (CEffectResult check = CheckSource(picture); !check.Ok()) return check;
    const uint32_t side = SmallerSide(picture);
    if (!picture.Resample(side, side, 1)) return CEffectResult::Failed(picture.GetLastError());
    return CEffectResult::Done();
}

CEffectResult TriangleShape(const CPicture& source, std::unique_ptr<CPicture>& output) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    std::unique_ptr<CPicture> canvas = MakeCopyCanvas(source, KCanvasPixels::Overwritten);
    CompressIntoTriangle(source, *canvas);
    if (CEffectResult moved = MoveAlphaPlane(source, *canvas, CompressIntoTriangle); !moved.Ok()) return moved;
    output = std::move(canvas);
    return CEffectResult::Done();
}
