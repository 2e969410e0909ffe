// Geometry: mirror, flip, quarter turns, free rotation, resampling and cropping.
//
// Every operation works on planes: the pixels (24-bit colours, or one palette index per byte,
// 1- and 4-bit rows being unpacked first), the alpha plane and the selection mask. Operations that
// only move pixels keep the palette; interpolating ones raise palette pictures to 24 bits, except
// grey pictures, which stay 8-bit grey.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "kit/parallel.h"
#include "kit/picture.h"
#include "kit/pixel_rows.h"
#include "kit/sampling.h"

namespace {

// Rows bottom-up, `bytes` bytes per pixel (1 or 3).
template <class Byte>
struct SPlaneOf {
    Byte* data = nullptr;
    size_t stride = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytes = 1;
    Byte* Row(uint32_t y) const { return data + y * stride; }
    operator SPlaneOf<const Byte>() const requires(!std::is_const_v<Byte>) {
        return {data, stride, width, height, bytes};
    }
};
using SPlane = SPlaneOf<uint8_t>;
using SConstPlane = SPlaneOf<const uint8_t>;

SPlane MaskPlane(std::vector<uint8_t>& mask, uint32_t width, uint32_t height) {
    return {mask.data(), width, width, height, 1};
}

SConstPlane MaskPlane(const std::vector<uint8_t>& mask, uint32_t width, uint32_t height) {
    return {mask.data(), width, width, height, 1};
}

// A picture's pixels as a plane; 1- and 4-bit indices are unpacked into buffer.
SConstPlane PixelPlane(const CPicture& picture, std::vector<uint8_t>& buffer) {
    const uint32_t width = picture.GetWidth(), height = picture.GetHeight(), bpp = picture.GetBpp();
    if (bpp >= 8) return {picture.GetBits(0), picture.GetRowStride(), width, height, bpp / 8};
    buffer.resize(size_t{width} * height);
    for (uint32_t y = 0; y < height; ++y)
        UnpackIndices(picture.GetBits(y), bpp, width, buffer.data() + size_t{y} * width);
    return {buffer.data(), width, width, height, 1};
}

// Where a result's pixels are written: the picture itself, or an index buffer that Finish packs.
class CPixelTarget {
public:
    explicit CPixelTarget(CPicture& picture) : m_picture(picture) {
        const uint32_t width = picture.GetWidth(), height = picture.GetHeight(), bpp = picture.GetBpp();
        if (bpp >= 8) {
            m_plane = {picture.GetBits(0), picture.GetRowStride(), width, height, bpp / 8};
        } else {
            m_buffer.resize(size_t{width} * height);
            m_plane = {m_buffer.data(), width, width, height, 1};
        }
    }
    const SPlane& Plane() const { return m_plane; }
    void Finish() {
        if (m_buffer.empty()) return;
        for (uint32_t y = 0; y < m_plane.height; ++y)
            PackIndices(m_plane.Row(y), m_plane.width, m_picture.GetBpp(), m_picture.GetBits(y));
    }

private:
    CPicture& m_picture;
    std::vector<uint8_t> m_buffer;
    SPlane m_plane;
};

template <uint32_t N>
inline void CopyPixel(uint8_t* to, const uint8_t* from) {
    if constexpr (N == 1) {
        *to = *from;
    } else {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
}

// Calls body<N>() with N the plane's bytes per pixel as a constant.
template <class Body>
void WithPixelSize(uint32_t bytes, Body&& body) {
    if (bytes == 3) body.template operator()<3>();
    else body.template operator()<1>();
}

bool MirrorPlane(const SPlane& plane, CPicture* progress) {
    return ParallelRows(
        plane.height,
        [&](uint32_t begin, uint32_t end) {
            WithPixelSize(plane.bytes, [&]<uint32_t N>() {
                for (uint32_t y = begin; y < end; ++y) {
                    uint8_t* left = plane.Row(y);
                    uint8_t* right = left + size_t{plane.width - 1} * N;
                    for (; left < right; left += N, right -= N)
                        for (uint32_t c = 0; c < N; ++c) std::swap(left[c], right[c]);
                }
            });
        },
        progress);
}

bool FlipPlane(const SPlane& plane, CPicture* progress) {
    const size_t rowBytes = size_t{plane.width} * plane.bytes;
    return ParallelRows(
        plane.height / 2,
        [&](uint32_t begin, uint32_t end) {
            for (uint32_t y = begin; y < end; ++y)
                std::swap_ranges(plane.Row(y), plane.Row(y) + rowBytes, plane.Row(plane.height - 1 - y));
        },
        progress);
}

// Quarter turn as seen on screen (rows bottom-up): clockwise moves (x, y) to (y, W - 1 - x),
// anticlockwise to (H - 1 - y, x). Destination rows are done in column blocks so that the source
// rows read for one block stay in the cache.
bool QuarterTurnPlane(const SConstPlane& src, const SPlane& dst, bool clockwise, CPicture* progress) {
    constexpr uint32_t kBlock = 64;
    return ParallelRows(
        dst.height,
        [&](uint32_t begin, uint32_t end) {
            WithPixelSize(src.bytes, [&]<uint32_t N>() {
                for (uint32_t x0 = 0; x0 < dst.width; x0 += kBlock) {
                    const uint32_t x1 = std::min(dst.width, x0 + kBlock);
                    for (uint32_t y = begin; y < end; ++y) {
                        uint8_t* out = dst.Row(y);
                        const uint32_t srcX = clockwise ? src.width - 1 - y : y;
                        for (uint32_t x = x0; x < x1; ++x) {
                            const uint32_t srcY = clockwise ? x : src.height - 1 - x;
                            CopyPixel<N>(out + size_t{x} * N, src.Row(srcY) + size_t{srcX} * N);
                        }
                    }
                }
            });
        },
        progress);
}

// dst(x, y) = src(x + left, y + bottom): one copy per row.
bool CopyRowsPlane(const SConstPlane& src, const SPlane& dst, uint32_t left, uint32_t bottom, CPicture* progress) {
    const size_t rowBytes = size_t{dst.width} * dst.bytes;
    return ParallelRows(
        dst.height,
        [&](uint32_t begin, uint32_t end) {
            for (uint32_t y = begin; y < end; ++y)
                std::memcpy(dst.Row(y), src.Row(y + bottom) + size_t{left} * src.bytes, rowBytes);
        },
        progress);
}

// The same within one plane: rows move down and left, so moving them in rising order never
// overwrites a row still to be read. Bytes past each row up to the new stride become 0.
void CropPlaneInPlace(uint8_t* data, size_t stride, size_t newStride, uint32_t bytes, uint32_t left, uint32_t bottom,
                      uint32_t width, uint32_t height) {
    const size_t rowBytes = size_t{width} * bytes;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* to = data + y * newStride;
        std::memmove(to, data + (y + bottom) * stride + size_t{left} * bytes, rowBytes);
        std::memset(to + rowBytes, 0, newStride - rowBytes);
    }
}

// dst(x, y) = src(columns[x], rows[y]).
bool RemapPlane(const SConstPlane& src, const SPlane& dst, const std::vector<uint32_t>& columns,
                const std::vector<uint32_t>& rows, CPicture* progress) {
    return ParallelRows(
        dst.height,
        [&](uint32_t begin, uint32_t end) {
            WithPixelSize(src.bytes, [&]<uint32_t N>() {
                for (uint32_t y = begin; y < end; ++y) {
                    const uint8_t* in = src.Row(rows[y]);
                    uint8_t* out = dst.Row(y);
                    for (uint32_t x = 0; x < dst.width; ++x)
                        CopyPixel<N>(out + size_t{x} * N, in + size_t{columns[x]} * N);
                }
            });
        },
        progress);
}

// A free turn about the centres of both pictures: turned pixel (x, y) takes the source pixel that holds
// its own centre turned back, (cx + dx cos t + dy sin t, cy + dy cos t - dx sin t), where (dx, dy) is
// the turned pixel's centre measured from the turned picture's centre.
struct SCentredTurn {
    double cosine = 1;
    double sine = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

SCentredTurn MakeCentredTurn(double angle, uint32_t width, uint32_t height) {
    const double theta = -angle * std::numbers::pi / 180.0;
    SCentredTurn turn{std::cos(theta), std::sin(theta), 0, 0};
    // The turned picture spans the turned corners; a hair of rounding does not add a column.
    constexpr double kHair = 1e-6;
    const double w = width, h = height, c = std::fabs(turn.cosine), s = std::fabs(turn.sine);
    turn.width = static_cast<uint32_t>(std::max(1.0, std::ceil(w * c + h * s - kHair)));
    turn.height = static_cast<uint32_t>(std::max(1.0, std::ceil(w * s + h * c - kHair)));
    return turn;
}

bool CentredTurnPlane(const SConstPlane& src, const SPlane& dst, const SCentredTurn& turn, const uint8_t* outside,
                      CPicture* progress) {
    const double c = turn.cosine, s = turn.sine;
    const double srcX = src.width / 2.0, srcY = src.height / 2.0;
    const double dstX = dst.width / 2.0, dstY = dst.height / 2.0;
    return ParallelRows(
        dst.height,
        [&](uint32_t begin, uint32_t end) {
            WithPixelSize(src.bytes, [&]<uint32_t N>() {
                for (uint32_t y = begin; y < end; ++y) {
                    const double dy = y + 0.5 - dstY;
                    uint8_t* out = dst.Row(y);
                    for (uint32_t x = 0; x < dst.width; ++x, out += N) {
                        const double dx = x + 0.5 - dstX;
                        const double sx = std::floor(srcX + dx * c + dy * s), sy = std::floor(srcY + dy * c - dx * s);
                        const bool inside = sx >= 0 && sy >= 0 && sx < src.width && sy < src.height;
                        CopyPixel<N>(
                            out, inside ? src.Row(static_cast<uint32_t>(sy)) + static_cast<size_t>(sx) * N : outside);
                    }
                }
            });
        },
        progress);
}

// ---- interpolating resample

enum class KKernel { Bilinear, Bicubic };

double KernelWeight(KKernel kernel, double t) {
    t = std::fabs(t);
    if (kernel == KKernel::Bilinear) return t < 1 ? 1 - t : 0;
    // Cubic convolution with a = -0.5.
    if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2) return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    return 0;
}

double KernelSupport(KKernel kernel) { return kernel == KKernel::Bilinear ? 1.0 : 2.0; }

constexpr int kWeightBits = 14;
// The row pass keeps this many fraction bits for the column pass.
constexpr int kRowFractionBits = 7;

// Fixed-point weights for one axis: output i reads `taps` source samples from first[i].
// Reductions widen the kernel by the reduction factor, so every source sample contributes.
struct SAxisWeights {
    uint32_t taps = 0;
    std::vector<uint32_t> first;
    std::vector<int16_t> weights;  // taps per output
};

// Drops taps that are zero for every output (the window bound is generous), moving each
// output's window onto its first non-zero weight.
void TrimZeroTaps(SAxisWeights& axis, uint32_t srcSize) {
    const size_t outputs = axis.first.size();
    std::vector<uint32_t> lead(outputs, 0);
    uint32_t taps = 1;
    for (size_t i = 0; i < outputs; ++i) {
        const int16_t* w = &axis.weights[i * axis.taps];
        uint32_t first = 0, last = axis.taps - 1;
        while (first < last && w[first] == 0) ++first;
        while (last > first && w[last] == 0) --last;
        lead[i] = first;
        taps = std::max(taps, last - first + 1);
    }
    std::vector<int16_t> weights(outputs * taps, 0);
    for (size_t i = 0; i < outputs; ++i) {
        // Keep the window inside the source; the weights then sit further along it.
        const uint32_t start = std::min(axis.first[i] + lead[i], srcSize - taps);
        const uint32_t skip = axis.first[i] + lead[i] - start;
        for (uint32_t t = lead[i]; t < axis.taps && t - lead[i] + skip < taps; ++t)
            weights[i * taps + (t - lead[i] + skip)] = axis.weights[i * axis.taps + t];
        axis.first[i] = start;
    }
    axis.taps = taps;
    axis.weights = std::move(weights);
}

SAxisWeights MakeAxisWeights(uint32_t srcSize, uint32_t dstSize, KKernel kernel) {
    const double scale = double(srcSize) / dstSize;
    const double widen = std::max(1.0, scale);
    const double support = KernelSupport(kernel) * widen;
    SAxisWeights axis;
    axis.taps = std::min<uint32_t>(srcSize, static_cast<uint32_t>(std::ceil(support * 2)) + 1);
    axis.first.resize(dstSize);
    axis.weights.assign(size_t{dstSize} * axis.taps, 0);
    std::vector<double> window(axis.taps);
    for (uint32_t i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) * scale;
        // The window of taps samples around the centre, kept inside the source.
        const long lowest = static_cast<long>(std::floor(centre - support));
        const long first = std::clamp<long>(lowest, 0, long(srcSize - axis.taps));
        std::fill(window.begin(), window.end(), 0.0);
        double total = 0;
        for (long j = lowest; j <= static_cast<long>(std::ceil(centre + support)); ++j) {
            const double w = KernelWeight(kernel, (static_cast<double>(j) + 0.5 - centre) / widen);
            if (w == 0) continue;
            // Samples past the edges repeat the edge sample.
            const long at = std::clamp<long>(j, 0, long(srcSize) - 1) - first;
            window[static_cast<size_t>(std::clamp<long>(at, 0, long(axis.taps) - 1))] += w;
            total += w;
        }
        int sum = 0;
        size_t largest = 0;
        int16_t* weights = &axis.weights[size_t{i} * axis.taps];
        for (size_t t = 0; t < axis.taps; ++t) {
            weights[t] = static_cast<int16_t>(std::lround(window[t] / total * (1 << kWeightBits)));
            sum += weights[t];
            if (weights[t] > weights[largest]) largest = t;
        }
        weights[largest] = static_cast<int16_t>(weights[largest] + ((1 << kWeightBits) - sum));
        axis.first[i] = static_cast<uint32_t>(first);
    }
    TrimZeroTaps(axis, srcSize);
    return axis;
}

// sum[n] += weight * in[n]. Fixed blocks and unaliased parameters let the compiler vectorise it.
void AddWeighted(int32_t* __restrict sum, const uint8_t* __restrict in, int32_t weight, size_t count) {
    size_t n = 0;
    for (; n + 16 <= count; n += 16)
        for (size_t k = 0; k < 16; ++k) sum[n + k] += weight * in[n + k];
    for (; n < count; ++n) sum[n] += weight * in[n];
}

// values[n] >>= shift, vectorised like AddWeighted.
void ShiftDown(int32_t* __restrict values, size_t count, int shift) {
    size_t n = 0;
    for (; n + 16 <= count; n += 16)
        for (size_t k = 0; k < 16; ++k) values[n + k] >>= shift;
    for (; n < count; ++n) values[n] >>= shift;
}

// The column pass: out = the weighted sum of the combined row values, back to 0-255. Taps is the
// window's width when it is known at compile time (the common small windows unroll), else 0.
template <uint32_t N, uint32_t Taps>
void CombineColumns(const int32_t* row, const SAxisWeights& columns, uint8_t* out) {
    constexpr int kShift = kWeightBits + kRowFractionBits;
    const uint32_t taps = Taps ? Taps : columns.taps;
    for (size_t x = 0; x < columns.first.size(); ++x) {
        const int16_t* w = &columns.weights[x * taps];
        const int32_t* in = row + size_t{columns.first[x]} * N;
        int32_t acc[N];
        for (uint32_t c = 0; c < N; ++c) acc[c] = 1 << (kShift - 1);
        for (uint32_t t = 0; t < taps; ++t, in += N)
            for (uint32_t c = 0; c < N; ++c) acc[c] += w[t] * in[c];
        for (uint32_t c = 0; c < N; ++c) *out++ = static_cast<uint8_t>(std::clamp(acc[c] >> kShift, 0, 255));
    }
}

template <uint32_t N>
void CombineColumns(const int32_t* row, const SAxisWeights& columns, uint8_t* out) {
    switch (columns.taps) {
    case 2: CombineColumns<N, 2>(row, columns, out); break;
    case 3: CombineColumns<N, 3>(row, columns, out); break;
    case 4: CombineColumns<N, 4>(row, columns, out); break;
    case 5: CombineColumns<N, 5>(row, columns, out); break;
    case 6: CombineColumns<N, 6>(row, columns, out); break;
    case 8: CombineColumns<N, 8>(row, columns, out); break;
    default: CombineColumns<N, 0>(row, columns, out); break;
    }
}

// Separable resampling of a plane of 1 or 3 channels: for each output row, the source rows are
// combined first (a contiguous, vectorisable pass), then the columns.
bool ResamplePlane(const SConstPlane& src, const SPlane& dst, KKernel kernel, CPicture* progress) {
    const SAxisWeights columns = MakeAxisWeights(src.width, dst.width, kernel);
    const SAxisWeights rows = MakeAxisWeights(src.height, dst.height, kernel);
    const uint32_t channels = src.bytes;
    const size_t rowValues = size_t{src.width} * channels;
    constexpr int kRowShift = kWeightBits - kRowFractionBits;
    return ParallelRows(
        dst.height,
        [&](uint32_t begin, uint32_t end) {
            std::vector<int32_t> combined(rowValues);
            for (uint32_t y = begin; y < end; ++y) {
                int32_t* sum = combined.data();
                std::fill(combined.begin(), combined.end(), 1 << (kRowShift - 1));
                const int16_t* rowWeights = &rows.weights[size_t{y} * rows.taps];
                for (uint32_t t = 0; t < rows.taps; ++t)
                    if (rowWeights[t] != 0) AddWeighted(sum, src.Row(rows.first[y] + t), rowWeights[t], rowValues);
                ShiftDown(sum, rowValues, kRowShift);

                WithPixelSize(channels, [&]<uint32_t N>() { CombineColumns<N>(sum, columns, dst.Row(y)); });
            }
        },
        progress);
}

// Source index of each output index by the nearest-pixel rule: trunc(i * srcSize / dstSize).
std::vector<uint32_t> NearestIndices(uint32_t srcSize, uint32_t dstSize) {
    std::vector<uint32_t> indices(dstSize);
    for (uint32_t i = 0; i < dstSize; ++i) indices[i] = static_cast<uint32_t>(uint64_t{i} * srcSize / dstSize);
    return indices;
}

std::vector<uint32_t> CountingFrom(uint32_t first, uint32_t count) {
    std::vector<uint32_t> indices(count);
    for (uint32_t i = 0; i < count; ++i) indices[i] = first + i;
    return indices;
}

// The box of the non-zero mask values, rows from the bottom: left, top (highest row), right, bottom.
SRect MaskBox(const std::vector<uint8_t>& mask, uint32_t width, uint32_t height) {
    SRect box{long(width), -1, -1, long(height)};
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = mask.data() + size_t{y} * width;
        for (uint32_t x = 0; x < width; ++x) {
            if (!row[x]) continue;
            box.left = std::min<long>(box.left, x);
            box.right = std::max<long>(box.right, x);
            box.bottom = std::min<long>(box.bottom, y);
            box.top = std::max<long>(box.top, y);
        }
    }
    return box.right < 0 ? SRect{} : box;
}

bool NoPicture(CPicture& picture) {
    picture.SetLastError("No picture");
    return false;
}

}  // namespace

void CPicture::StoreResult(CPicture& storage, std::vector<uint8_t> alpha, std::vector<uint8_t> selection,
                           CPicture* dest) {
    if (dest && dest != this) {
        dest->Copy(*this, false, false, false);
        dest->StoreResult(storage, std::move(alpha), std::move(selection));
        return;
    }
    // A palette picture that becomes 24 bits keeps its transparent colour.
    if (m_bpp <= 8 && storage.m_bpp > 8 && m_trans_index >= 0 && size_t(m_trans_index) < m_palette.size())
        m_trans_colour = m_palette[size_t(m_trans_index)];
    m_width = storage.m_width;
    m_height = storage.m_height;
    m_bpp = storage.m_bpp;
    m_row_stride = storage.m_row_stride;
    m_pixels.Swap(storage.m_pixels);
    m_palette.swap(storage.m_palette);
    m_alpha = std::move(alpha);
    m_selection = std::move(selection);
    m_selection_box = m_selection.empty() ? SRect{} : MaskBox(m_selection, m_width, m_height);
}

bool CPicture::Mirror() {
    if (!IsValid()) return NoPicture(*this);
    if (m_bpp < 8) {
        // Packed indices do not swap in place; a remap moves them and the planes.
        std::vector<uint32_t> columns = CountingFrom(0, m_width);
        std::reverse(columns.begin(), columns.end());
        const std::vector<uint32_t> rows = CountingFrom(0, m_height);
        return MoveAll(
            m_width, m_height,
            [&](const SConstPlane& src, const SPlane& dst, const uint8_t*, CPicture* progress) {
                return RemapPlane(src, dst, columns, rows, progress);
            },
            nullptr);
    }
    if (!MirrorPlane({m_pixels.Data(), m_row_stride, m_width, m_height, m_bpp / 8}, this)) return Cancelled(*this);
    if (AlphaIsValid()) MirrorPlane(MaskPlane(m_alpha, m_width, m_height), nullptr);
    if (SelectionIsValid()) {
        MirrorPlane(MaskPlane(m_selection, m_width, m_height), nullptr);
        m_selection_box = MaskBox(m_selection, m_width, m_height);
    }
    return true;
}

bool CPicture::Flip() {
    if (!IsValid()) return NoPicture(*this);
    if (!FlipPlane({m_pixels.Data(), m_row_stride, m_row_stride, m_height, 1}, this)) return Cancelled(*this);
    if (AlphaIsValid()) FlipPlane(MaskPlane(m_alpha, m_width, m_height), nullptr);
    if (SelectionIsValid()) {
        FlipPlane(MaskPlane(m_selection, m_width, m_height), nullptr);
        m_selection_box = MaskBox(m_selection, m_width, m_height);
    }
    return true;
}

template <class Move>
bool CPicture::MoveAll(uint32_t width, uint32_t height, Move&& move, CPicture* dest) {
    if (!IsValid()) return NoPicture(*this);
    // Every move writes every pixel of the result.
    CPicture storage;
    if (!storage.Create(width, height, m_bpp, m_type, KFill::Overwritten)) {
        SetLastError(storage.GetLastError());
        return false;
    }
    storage.SetPalette(GetPalette(), GetNumColors());
    uint8_t outside[3] = {};
    if (m_bpp > 8) {
        const RGBQUAD colour = GetPixelColor(-1, -1, false);
        outside[0] = colour.rgbBlue;
        outside[1] = colour.rgbGreen;
        outside[2] = colour.rgbRed;
    } else {
        outside[0] = IsTransparent() ? static_cast<uint8_t>(m_trans_index) : GetPixelIndex(0, 0);
    }
    std::vector<uint8_t> buffer;
    CPixelTarget target(storage);
    if (!move(PixelPlane(*this, buffer), target.Plane(), outside, this)) return Cancelled(*this);
    target.Finish();
    // Alpha and selection are 0 where nothing of the picture lands.
    const uint8_t nothing[3] = {};
    auto movePlane = [&](const std::vector<uint8_t>& plane) {
        std::vector<uint8_t> moved;
        if (plane.empty()) return moved;
        moved.resize(size_t{width} * height);
        move(MaskPlane(plane, m_width, m_height), MaskPlane(moved, width, height), nothing, nullptr);
        return moved;
    };
    std::vector<uint8_t> alpha = movePlane(m_alpha), selection = movePlane(m_selection);
    if (IsCancelRequested()) return Cancelled(*this);
    StoreResult(storage, std::move(alpha), std::move(selection), dest);
    return true;
}

bool CPicture::RotateLeft(CPicture* dest) {
    return MoveAll(
        m_height, m_width,
        [](const SConstPlane& src, const SPlane& dst, const uint8_t*, CPicture* progress) {
            return QuarterTurnPlane(src, dst, false, progress);
        },
        dest);
}

bool CPicture::RotateRight(CPicture* dest) {
    return MoveAll(
        m_height, m_width,
        [](const SConstPlane& src, const SPlane& dst, const uint8_t*, CPicture* progress) {
            return QuarterTurnPlane(src, dst, true, progress);
        },
        dest);
}

bool CPicture::Rotate(float angle, CPicture* dest) {
    if (!std::isfinite(angle)) {
        SetLastError("Invalid angle");
        return false;
    }
    // Whole quarter turns move pixels exactly, whatever the cosine comes to in floating point.
    const double quarters = angle / 90.0;
    if (quarters == std::trunc(quarters) && std::fabs(quarters) < 1e9) {
        const auto quarter = (static_cast<long long>(quarters) % 4 + 4) % 4;
        if (quarter == 1) return RotateRight(dest);
        if (quarter == 3) return RotateLeft(dest);
        std::vector<uint32_t> columns = CountingFrom(0, m_width), rows = CountingFrom(0, m_height);
        if (quarter == 2) {
            std::reverse(columns.begin(), columns.end());
            std::reverse(rows.begin(), rows.end());
        }
        return MoveAll(
            m_width, m_height,
            [&](const SConstPlane& src, const SPlane& dst, const uint8_t*, CPicture* progress) {
                return RemapPlane(src, dst, columns, rows, progress);
            },
            dest);
    }
    const SCentredTurn turn = MakeCentredTurn(angle, m_width, m_height);
    return MoveAll(
        turn.width, turn.height,
        [&turn](const SConstPlane& src, const SPlane& dst, const uint8_t* outside, CPicture* progress) {
            return CentredTurnPlane(src, dst, turn, outside, progress);
        },
        dest);
}

bool CPicture::Crop(long left, long top, long right, long bottom, CPicture* dest) {
    if (!IsValid()) return NoPicture(*this);
    left = std::max(left, 0L);
    top = std::max(top, 0L);
    right = std::min(right, long(m_width) - 1);
    bottom = std::min(bottom, long(m_height) - 1);
    if (left > right || top > bottom) {
        SetLastError("The crop rectangle lies outside the picture");
        return false;
    }
    const auto width = static_cast<uint32_t>(right - left + 1), height = static_cast<uint32_t>(bottom - top + 1);
    // Rows are counted from the top here; the lowest kept row is bottom.
    const auto column = static_cast<uint32_t>(left), row = m_height - 1 - static_cast<uint32_t>(bottom);
    if ((dest && dest != this) || m_bpp < 8) {
        return MoveAll(
            width, height,
            [&](const SConstPlane& src, const SPlane& dst, const uint8_t*, CPicture* progress) {
                return CopyRowsPlane(src, dst, column, row, progress);
            },
            dest);
    }
    // In place: no new picture to fault in, and rows that only move down need no second buffer.
    if (IsCancelRequested()) return Cancelled(*this);
    const uint32_t newRowStride = ((width * m_bpp + 31) / 32) * 4;
    CropPlaneInPlace(m_pixels.Data(), m_row_stride, newRowStride, m_bpp / 8, column, row, width, height);
    m_pixels.Truncate(size_t{newRowStride} * height);
    for (std::vector<uint8_t>* plane : {&m_alpha, &m_selection}) {
        if (plane->empty()) continue;
        CropPlaneInPlace(plane->data(), m_width, width, 1, column, row, width, height);
        plane->resize(size_t{width} * height);
    }
    m_width = width;
    m_height = height;
    m_row_stride = newRowStride;
    if (SelectionIsValid()) m_selection_box = MaskBox(m_selection, m_width, m_height);
    return true;
}

bool CPicture::Resample(long newWidth, long newHeight, int mode, CPicture* dest) {
    if (!IsValid()) return NoPicture(*this);
    if (newWidth <= 0 || newHeight <= 0 || newWidth > long(kMaxDimension) || newHeight > long(kMaxDimension)) {
        SetLastError("Invalid size " + std::to_string(newWidth) + " x " + std::to_string(newHeight));
        return false;
    }
    const auto width = static_cast<uint32_t>(newWidth), height = static_cast<uint32_t>(newHeight);
    const std::vector<uint32_t> columns = NearestIndices(m_width, width);
    const std::vector<uint32_t> rows = NearestIndices(m_height, height);
    auto nearest = [&](const SConstPlane& src, const SPlane& dst, const uint8_t*, CPicture* progress) {
        return RemapPlane(src, dst, columns, rows, progress);
    };
    if (mode == 1) return MoveAll(width, height, nearest, dest);

    const KKernel kernel = mode == 2 ? KKernel::Bicubic : KKernel::Bilinear;
    CPicture raised;
    const CPicture* source = this;
    if (!SamplesDirectly(*this)) {
        raised.Copy(*this, true, false, false);
        if (!raised.IncreaseBpp(24)) {
            SetLastError(raised.GetLastError());
            return false;
        }
        source = &raised;
    }
    CPicture storage;
    std::vector<uint8_t> alpha, selection;
    if (!storage.Create(width, height, source->GetBpp(), m_type, KFill::Overwritten)) {
        SetLastError(storage.GetLastError());
        return false;
    }
    storage.SetPalette(source->GetPalette(), source->GetNumColors());
    const SPlane out{storage.GetBits(0), storage.GetRowStride(), width, height, storage.GetBpp() / 8};
    const SConstPlane in{source->GetBits(0), source->GetRowStride(), m_width, m_height, source->GetBpp() / 8};
    if (!ResamplePlane(in, out, kernel, this)) return Cancelled(*this);
    if (AlphaIsValid()) {
        alpha.resize(size_t{width} * height);
        ResamplePlane(MaskPlane(m_alpha, m_width, m_height), MaskPlane(alpha, width, height), kernel, nullptr);
    }
    if (SelectionIsValid()) {
        selection.resize(size_t{width} * height);
        nearest(MaskPlane(m_selection, m_width, m_height), MaskPlane(selection, width, height), nullptr, nullptr);
    }
    if (IsCancelRequested()) return Cancelled(*this);
    StoreResult(storage, std::move(alpha), std::move(selection), dest);
    return true;
}
