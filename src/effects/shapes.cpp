#include "effects/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/parallel.h"

namespace {

// A source column that marks a canvas pixel no step writes.
constexpr int64_t kNotWritten = INT64_MIN;

int64_t Truncate(double v) { return static_cast<int64_t>(v); }

// Copies into canvas rows the source pixels that a row's source columns and rows name: the
// outside colour where that lies outside the source, nothing where the column is kNotWritten.
// One per thread.
class CRowCopier {
public:
    CRowCopier(const CPicture& source, CPicture& canvas)
        : m_from(source), m_to(canvas), m_direct(m_from.IsDirect() && m_to.IsDirect()) {
        m_outside = source.GetPixelColor(-1, -1, false);
        m_outside.rgbReserved = 0;
        m_outside_bgr[0] = m_outside.rgbBlue;
        m_outside_bgr[1] = m_outside.rgbGreen;
        m_outside_bgr[2] = m_outside.rgbRed;
    }

    void CopyRow(uint32_t y, const int64_t* sourceX, const int64_t* sourceY) {
        uint8_t* row = m_direct ? m_to.RowBgr(y) : nullptr;
        for (uint32_t x = 0; x < m_to.Width(); ++x) {
            const int64_t sx = sourceX[x], sy = sourceY[x];
            if (sx == kNotWritten) continue;
            const bool inside = m_from.Contains(sx, sy);
            if (m_direct) {
                const uint8_t* pixel = inside ? m_from.RowBgr(uint32_t(sy)) + size_t(sx) * 3 : m_outside_bgr;
                std::memcpy(row + size_t{x} * 3, pixel, 3);
            } else {
                m_to.Set(x, y, inside ? m_from.Get(uint32_t(sx), uint32_t(sy)) : m_outside);
            }
        }
    }

private:
    CPixelReader m_from;
    CPixelWriter m_to;
    bool m_direct;
    RGBQUAD m_outside;
    uint8_t m_outside_bgr[3];
};

// The squeeze shared by the oval (aspect = H / W) and the circle (aspect 1): canvas pixel (x, y)
// shows the source pixel (trunc(a / aspect + cx), trunc(b + cy)) where (a, b) is SquareToDisc of
// ((x − cx) · aspect, y − cy). Mirrored about the centre a point keeps its distance, so column
// 2·cx − x gives −a and row 2·cy − y gives −b: each group of four pixels is worked out once.
void SqueezeIntoDisc(const CPicture& source, CPicture& canvas, float cx, float cy, float aspect) {
    const uint32_t width = canvas.GetWidth(), height = canvas.GetHeight();
    const auto upperHalf = static_cast<uint32_t>(std::min<double>(std::floor(cy) + 1, height));
    CRowCopier copier(source, canvas);
    ParallelRows(upperHalf, [&](uint32_t begin, uint32_t end) {
        std::vector<int64_t> sourceX(width), sourceY(width), mirroredY(width);
        for (uint32_t y = begin; y < end; ++y) {
            const float dy = static_cast<float>(y) - cy;
            for (uint32_t x = 0; x < width && static_cast<float>(x) <= cx; ++x) {
                const SDiscPoint p = SquareToDisc((static_cast<float>(x) - cx) * aspect, dy);
                const double across = double{p.a} / aspect;
                const int64_t sy = Truncate(double{p.b} + cy), mirrored = Truncate(-double{p.b} + cy);
                sourceX[x] = Truncate(across + cx);
                sourceY[x] = sy;
                mirroredY[x] = mirrored;
                const double opposite = 2 * double{cx} - x;
                if (opposite < width && opposite != x) {
                    sourceX[size_t(opposite)] = Truncate(-across + cx);
                    sourceY[size_t(opposite)] = sy;
                    mirroredY[size_t(opposite)] = mirrored;
                }
            }
            copier.CopyRow(y, sourceX.data(), sourceY.data());
            const double mirrorRow = 2 * double{cy} - y;
            if (mirrorRow < height && mirrorRow != y)
                copier.CopyRow(uint32_t(mirrorRow), sourceX.data(), mirroredY.data());
        }
    });
}

uint32_t SmallerSide(const CPicture& picture) { return std::min(picture.GetWidth(), picture.GetHeight()); }

}  // namespace

SDiscPoint SquareToDisc(float x, float y) {
    if (x == 0 && y == 0) return {};
    const double r = std::sqrt(double{x} * x + double{y} * y);
    const double k = std::fabs(y) < std::fabs(x) ? std::fabs(r / x) : std::fabs(r / y);
    return {static_cast<float>(x * k), static_cast<float>(y * k)};
}

CEffectResult OvalShape(const CPicture& source, std::unique_ptr<CPicture>& output) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    std::unique_ptr<CPicture> canvas = MakeCopyCanvas(source, false);
    const uint32_t width = source.GetWidth(), height = source.GetHeight();
    SqueezeIntoDisc(source, *canvas, static_cast<float>(width * 0.5), static_cast<float>(height * 0.5),
                    static_cast<float>(double(height) / width));
    output = std::move(canvas);
    return CEffectResult::Done();
}

CEffectResult CircleShape(CPicture& source, std::unique_ptr<CPicture>& output) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    CPicture square;
    const uint32_t side = SmallerSide(source);
    if (!source.Resample(side, side, 1, &square)) return CEffectResult::Failed(source.GetLastError());
    std::unique_ptr<CPicture> canvas = MakeCopyCanvas(square, false);
    const float centre = static_cast<float>(side * 0.5);
    SqueezeIntoDisc(square, *canvas, centre, centre, 1.0f);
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
    std::unique_ptr<CPicture> canvas = MakeCopyCanvas(source, false);
    const uint32_t width = source.GetWidth(), height = source.GetHeight();
    const int64_t mid = width / 2;
    const float ratio = static_cast<float>(double(width) / height);
    CRowCopier copier(source, *canvas);
    ParallelRows(height, [&](uint32_t begin, uint32_t end) {
        std::vector<int64_t> sourceX(width), sourceY(width);
        for (uint32_t y = begin; y < end; ++y) {
            std::fill(sourceX.begin(), sourceX.end(), kNotWritten);
            const int64_t span = Truncate(double(height - y) * ratio * 0.5);
            for (int64_t k = 0; k < span; ++k) {
                const auto shift =
                    static_cast<int64_t>(static_cast<float>(k) * static_cast<float>(mid) / static_cast<float>(span));
                for (const int64_t x : {mid - k, mid + k})
                    if (x >= 0 && x < width) {
                        sourceX[size_t(x)] = x < mid ? mid - shift : mid + shift;
                        sourceY[size_t(x)] = y;
                    }
            }
            copier.CopyRow(y, sourceX.data(), sourceY.data());
        }
    });
    output = std::move(canvas);
    return CEffectResult::Done();
}
