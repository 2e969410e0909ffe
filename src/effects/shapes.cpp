#include "effects/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/parallel.h"

namespace {

// A source column that marks a canvas pixel no step writes.
constexpr int64_t kNotWritten = INT64_MIN;

int64_t Truncate(double v) { return static_cast<int64_t>(v); }

// Fills the canvas row by row from the source pixels that fillRow names for each canvas pixel of
// a row (the outside colour where that lies outside the source; kNotWritten leaves the pixel as
// it is). fillRow(y, sourceX, sourceY) fills both arrays for the canvas's width. Rows in parallel.
template <typename FillRow>
void RemapRows(const CPicture& source, CPicture& canvas, FillRow fillRow) {
    const CPixelReader from(source);
    RGBQUAD outside = source.GetPixelColor(-1, -1, false);
    outside.rgbReserved = 0;
    const uint8_t outsideBgr[3] = {outside.rgbBlue, outside.rgbGreen, outside.rgbRed};
    ParallelRows(canvas.GetHeight(), [&](uint32_t begin, uint32_t end) {
        CPixelWriter to(canvas);
        const bool direct = from.IsDirect() && to.IsDirect();
        std::vector<int64_t> sourceX(to.Width()), sourceY(to.Width());
        for (uint32_t y = begin; y < end; ++y) {
            fillRow(y, sourceX.data(), sourceY.data());
            uint8_t* row = direct ? to.RowBgr(y) : nullptr;
            for (uint32_t x = 0; x < to.Width(); ++x) {
                const int64_t sx = sourceX[x], sy = sourceY[x];
                if (sx == kNotWritten) continue;
                const bool inside = from.Contains(sx, sy);
                if (direct) {
                    const uint8_t* pixel = inside ? from.RowBgr(uint32_t(sy)) + size_t(sx) * 3 : outsideBgr;
                    std::memcpy(row + size_t{x} * 3, pixel, 3);
                } else {
                    to.Set(x, y, inside ? from.Get(uint32_t(sx), uint32_t(sy)) : outside);
                }
            }
        }
    });
}

// The squeeze shared by the oval (aspect = H / W) and the circle (aspect 1): canvas pixel (x, y)
// shows the source pixel (trunc(a / aspect + cx), trunc(b + cy)) where (a, b) is SquareToDisc of
// ((x − cx) · aspect, y − cy). Columns x and 2·cx − x give opposite points with the same b, so each
// pair is worked out once.
void SqueezeIntoDisc(const CPicture& source, CPicture& canvas, float cx, float cy, float aspect) {
    const uint32_t width = canvas.GetWidth();
    RemapRows(source, canvas, [&](uint32_t y, int64_t* sourceX, int64_t* sourceY) {
        const float dy = static_cast<float>(y) - cy;
        for (uint32_t x = 0; x < width && static_cast<float>(x) <= cx; ++x) {
            const SDiscPoint p = SquareToDisc((static_cast<float>(x) - cx) * aspect, dy);
            const double across = double{p.a} / aspect;
            const int64_t sy = Truncate(double{p.b} + cy);
            sourceX[x] = Truncate(across + cx);
            sourceY[x] = sy;
            const double opposite = 2 * double{cx} - x;
            if (opposite < width && opposite != x) {
                sourceX[size_t(opposite)] = Truncate(-across + cx);
                sourceY[size_t(opposite)] = sy;
            }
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

CEffectResult CircleShape(const CPicture& source, std::unique_ptr<CPicture>& output) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    CPicture square(source);
    const uint32_t side = SmallerSide(source);
    if (!square.Resample(side, side, 1)) return CEffectResult::Failed(square.GetLastError());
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
    RemapRows(source, *canvas, [&](uint32_t y, int64_t* sourceX, int64_t* sourceY) {
        std::fill_n(sourceX, width, kNotWritten);
        const int64_t span = Truncate(double(height - y) * ratio * 0.5);
        for (int64_t k = 0; k < span; ++k) {
            const auto shift = static_cast<int64_t>(static_cast<float>(k) * static_cast<float>(mid) /
                                                    static_cast<float>(span));
            for (const int64_t x : {mid - k, mid + k})
                if (x >= 0 && x < width) {
                    sourceX[x] = x < mid ? mid - shift : mid + shift;
                    sourceY[x] = y;
                }
        }
    });
    output = std::move(canvas);
    return CEffectResult::Done();
}
