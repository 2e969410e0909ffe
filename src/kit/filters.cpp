// Neighbourhood filters: convolution, median, erosion and dilation, contours, repair.
//
// Each channel is filtered on its own (24-bit pictures three channels, grey pictures one; other
// palette pictures are raised to 24 bits). Pixels past the edges repeat the edge pixels. A window
// of size n covers the offsets -n/2 ... n - 1 - n/2 around the pixel in both directions.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/colour_spaces.h"
#include "kit/parallel.h"
#include "kit/picture.h"
#include "kit/sampling.h"

namespace {

constexpr long kMaxWindow = 99;

bool ValidWindow(CPicture& picture, long size) {
    if (size >= 1 && size <= kMaxWindow) return true;
    picture.SetLastError("Invalid window size " + std::to_string(size));
    return false;
}

// Source rows widened by `pad` repeated edge pixels on each side, the last few kept in a ring so
// that a band of output rows reads each source row once.
class CPaddedRows {
public:
    CPaddedRows(const CPicture& picture, uint32_t channels, uint32_t pad, uint32_t ringSize)
        : m_picture(picture),
          m_channels(channels),
          m_pad(pad),
          m_row_values((size_t{picture.GetWidth()} + 2 * pad) * channels),
          m_keys(ringSize, kNone),
          m_rows(ringSize * m_row_values) {}

    // Row y (clamped into the picture); index 0 is the pixel `pad` places left of column 0.
    const uint8_t* Row(long y) {
        const size_t slot =
            static_cast<size_t>(((y % long(m_keys.size())) + long(m_keys.size())) % long(m_keys.size()));
        uint8_t* row = m_rows.data() + slot * m_row_values;
        if (m_keys[slot] == y) return row;
        m_keys[slot] = y;
        const long last = long(m_picture.GetHeight()) - 1;
        const uint8_t* src = m_picture.GetBits(static_cast<uint32_t>(std::clamp(y, 0L, last)));
        const size_t c = m_channels, width = m_picture.GetWidth();
        std::copy(src, src + width * c, row + m_pad * c);
        for (size_t x = 0; x < m_pad; ++x) {
            std::copy(src, src + c, row + x * c);
            std::copy(src + (width - 1) * c, src + width * c, row + (m_pad + width + x) * c);
        }
        return row;
    }

private:
    static constexpr long kNone = -1L << 40;
    const CPicture& m_picture;
    size_t m_channels;
    size_t m_pad;
    size_t m_row_values;
    std::vector<long> m_keys;
    std::vector<uint8_t> m_rows;
};

// Scratch buffers of one band of rows.
struct SRowScratch {
    std::vector<const uint8_t*> window;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> moreBytes;
    std::vector<int16_t> narrowSums;
    std::vector<long> wideSums;
};

// Share of the progress that computing the rows fills; copying them into the picture fills the rest.
constexpr long kComputeShare = 90;

// Runs rowFunction(y, padded rows, output row, scratch) for every row into new pixels, which then
// replace the picture's: filters read the unchanged picture throughout. The new rows' memory is
// left untouched until the bands write it, so that bringing it in shares the cores and shows in
// the progress instead of keeping it at 0 for most of a large picture's run.
template <class RowFunction>
bool FilterRows(CPicture& picture, uint32_t channels, long size, RowFunction&& rowFunction) {
    CPicture result;
    if (!result.Create(picture.GetWidth(), picture.GetHeight(), picture.GetBpp(), picture.GetType(),
                       KFill::Overwritten)) {
        picture.SetLastError(result.GetLastError());
        return false;
    }
    const auto pad = static_cast<uint32_t>(size / 2);
    const bool done = ParallelRows(picture.GetHeight(),
                                   [&](uint32_t begin, uint32_t end) {
                                       CPaddedRows rows(picture, channels, pad, static_cast<uint32_t>(size));
                                       SRowScratch scratch;
                                       for (uint32_t y = begin; y < end; ++y)
                                           rowFunction(long(y), rows, result.GetBits(y), scratch);
                                   },
                                   &picture, {0, kComputeShare});
    if (!done) return Cancelled(picture);
    // Only the pixels change hands; alpha, selection and palette stay.
    CPicture::SPlanes planes = picture.TakePlanes();
    planes.pixels = std::move(result.TakePlanes().pixels);
    picture.RestorePlanes(std::move(planes));
    picture.SetProgress(100);
    return true;
}

// ---- convolution

struct SKernelTap {
    long weight;
    long column;  // offset of the source row pointer, in values
    long row;     // kernel row
};

template <class Sum>
void Convolve(const std::vector<SKernelTap>& taps, const std::vector<const uint8_t*>& rows, size_t count,
              Sum* __restrict sum) {
    std::fill(sum, sum + count, Sum{0});
    for (const SKernelTap& tap : taps) {
        const Sum weight = static_cast<Sum>(tap.weight);
        const uint8_t* __restrict in = rows[size_t(tap.row)] + tap.column;
        size_t n = 0;
        // Fixed blocks let the compiler vectorise this loop.
        for (; n + 16 <= count; n += 16)
            for (size_t k = 0; k < 16; ++k) sum[n + k] = static_cast<Sum>(sum[n + k] + weight * in[n + k]);
        for (; n < count; ++n) sum[n] = static_cast<Sum>(sum[n] + weight * in[n]);
    }
}

// ---- median

// Sixteen bytes as one value: the compiler turns the operators into vector instructions.
using KBytes16 = uint8_t __attribute__((vector_size(16)));

KBytes16 Load16(const uint8_t* p) {
    KBytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Exchange network leaving the median of nine values in v[4].
constexpr int kMedianOfNine[19][2] = {{1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2}, {4, 5}, {7, 8}, {0, 3},
                                      {5, 8}, {4, 7}, {3, 6}, {1, 4}, {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};

template <class Value>
void MedianOfNine(Value v[9]) {
    for (const auto& pair : kMedianOfNine) {
        const Value low = v[pair[0]] < v[pair[1]] ? v[pair[0]] : v[pair[1]];
        v[pair[1]] = v[pair[0]] < v[pair[1]] ? v[pair[1]] : v[pair[0]];
        v[pair[0]] = low;
    }
}

void MedianOfNineRow(const uint8_t* const in[9], size_t count, uint8_t* out) {
    size_t n = 0;
    for (; n + sizeof(KBytes16) <= count; n += sizeof(KBytes16)) {
        KBytes16 v[9];
        for (int i = 0; i < 9; ++i) v[i] = Load16(in[i] + n);
        MedianOfNine(v);
        std::memcpy(out + n, &v[4], sizeof(KBytes16));
    }
    for (; n < count; ++n) {
        uint8_t v[9];
        for (int i = 0; i < 9; ++i) v[i] = in[i][n];
        MedianOfNine(v);
        out[n] = v[4];
    }
}

// Median of any window: a histogram per channel slides along the row, and the median level
// moves from its last place as columns leave and enter.
class CSlidingMedian {
public:
    explicit CSlidingMedian(long size) : m_size(size), m_target(size * size / 2) {}

    void Row(const std::vector<const uint8_t*>& rows, size_t width, size_t channels, uint8_t* out) {
        for (size_t c = 0; c < channels; ++c) {
            m_counts.fill(0);
            m_median = 0;
            m_below = 0;
            for (long i = 0; i < m_size; ++i) Column(rows, size_t(i) * channels + c, +1);
            for (size_t x = 0;; ++x) {
                Settle();
                out[x * channels + c] = static_cast<uint8_t>(m_median);
                if (x + 1 == width) break;
                Column(rows, x * channels + c, -1);
                Column(rows, (x + size_t(m_size)) * channels + c, +1);
            }
        }
    }

private:
    void Column(const std::vector<const uint8_t*>& rows, size_t at, int change) {
        for (const uint8_t* row : rows) {
            m_counts[row[at]] += change;
            if (row[at] < m_median) m_below += change;
        }
    }
    // Moves the median to the level where the values below it are at most the target and the
    // values up to it are more.
    void Settle() {
        while (m_below > m_target) m_below -= m_counts[size_t(--m_median)];
        while (m_below + m_counts[size_t(m_median)] <= m_target) m_below += m_counts[size_t(m_median++)];
    }

    long m_size;
    long m_target;
    std::array<long, 256> m_counts{};
    int m_median = 0;
    long m_below = 0;
};

// ---- erosion, dilation, contours: minimum and maximum over the window, column then row.

// to[n] = pick(to[n], from[n]). Fixed blocks and unaliased parameters let the compiler vectorise it.
template <class Pick>
void PickInto(uint8_t* __restrict to, const uint8_t* __restrict from, size_t count, Pick pick) {
    size_t n = 0;
    for (; n + 32 <= count; n += 32)
        for (size_t k = 0; k < 32; ++k) to[n + k] = pick(to[n + k], from[n + k]);
    for (; n < count; ++n) to[n] = pick(to[n], from[n]);
}

template <class Pick>
void WindowExtreme(const std::vector<const uint8_t*>& rows, size_t paddedCount, size_t count, size_t channels,
                   long size, uint8_t* column, uint8_t* out, Pick pick) {
    std::copy(rows[0], rows[0] + paddedCount, column);
    for (size_t j = 1; j < rows.size(); ++j) PickInto(column, rows[j], paddedCount, pick);
    std::copy(column, column + count, out);
    for (long i = 1; i < size; ++i) PickInto(out, column + size_t(i) * channels, count, pick);
}

constexpr auto Smaller = [](uint8_t a, uint8_t b) { return std::min(a, b); };
constexpr auto Larger = [](uint8_t a, uint8_t b) { return std::max(a, b); };

// Rows of the window around output row y.
void WindowRows(CPaddedRows& rows, long y, long size, std::vector<const uint8_t*>& out) {
    out.resize(size_t(size));
    for (long j = 0; j < size; ++j) out[size_t(j)] = rows.Row(y + j - size / 2);
}

// Row function taking the minimum or maximum of the window.
template <class Pick>
auto ExtremeOfWindow(size_t count, uint32_t channels, long size, Pick pick) {
    const size_t paddedCount = count + size_t(size / 2) * 2 * channels;
    return [=](long y, CPaddedRows& rows, uint8_t* out, SRowScratch& scratch) {
        scratch.bytes.resize(paddedCount);
        WindowRows(rows, y, size, scratch.window);
        WindowExtreme(scratch.window, paddedCount, count, channels, size, scratch.bytes.data(), out, pick);
    };
}

template <class Pick>
bool Morphology(CPicture& picture, long size, Pick pick) {
    if (!ValidWindow(picture, size)) return false;
    const uint32_t channels = PrepareSamples(picture);
    if (channels == 0) return false;
    return FilterRows(picture, channels, size,
                      ExtremeOfWindow(size_t{picture.GetWidth()} * channels, channels, size, pick));
}

// ---- repair: edge-preserving smoothing by nonlinear diffusion

// Differences far above this level count as edges and are hardly smoothed.
constexpr float kEdgeLevel = 16.0f;
// Above this rate the explicit four-neighbour scheme stops being stable.
constexpr float kMaxRate = 0.25f;

// One diffusion step of a plane: each value moves towards its four neighbours, less so across edges.
void DiffuseRows(const std::vector<float>& in, std::vector<float>& out, uint32_t width, uint32_t height, float rate,
                 uint32_t begin, uint32_t end) {
    auto flow = [](float difference) {
        const float ratio = difference / kEdgeLevel;
        return difference / (1.0f + ratio * ratio);
    };
    for (uint32_t y = begin; y < end; ++y) {
        const float* row = &in[size_t{y} * width];
        const float* below = y > 0 ? row - width : row;
        const float* above = y + 1 < height ? row + width : row;
        float* result = &out[size_t{y} * width];
        for (uint32_t x = 0; x < width; ++x) {
            const float v = row[x];
            const float left = x > 0 ? row[x - 1] : v, right = x + 1 < width ? row[x + 1] : v;
            result[x] = v + rate * (flow(left - v) + flow(right - v) + flow(below[x] - v) + flow(above[x] - v));
        }
    }
}

}  // namespace

bool CPicture::Filter(const long* kernel, long size, long divisor, long offset) {
    if (!kernel) {
        SetLastError("No kernel");
        return false;
    }
    if (!ValidWindow(*this, size)) return false;
    const uint32_t channels = PrepareSamples(*this);
    if (channels == 0) return false;
    std::vector<SKernelTap> taps;
    long lowest = 0, highest = 0;
    for (long j = 0; j < size; ++j)
        for (long i = 0; i < size; ++i) {
            const long weight = kernel[j * size + i];
            if (weight == 0) continue;
            taps.push_back({weight, i * long(channels), j});
            (weight < 0 ? lowest : highest) += weight * 255;
        }
    // Sums that fit 16 bits take the fast path; its last step is then a table.
    const bool narrow = lowest >= INT16_MIN && highest <= INT16_MAX;
    auto finish = [divisor, offset](long sum) {
        return static_cast<uint8_t>(std::clamp((divisor ? sum / divisor : sum) + offset, 0L, 255L));
    };
    std::vector<uint8_t> table;
    if (narrow)
        for (long sum = lowest; sum <= highest; ++sum) table.push_back(finish(sum));
    const size_t count = size_t{m_width} * channels;
    return FilterRows(*this, channels, size, [&](long y, CPaddedRows& rows, uint8_t* out, SRowScratch& scratch) {
        WindowRows(rows, y, size, scratch.window);
        if (narrow) {
            scratch.narrowSums.resize(count);
            Convolve(taps, scratch.window, count, scratch.narrowSums.data());
            const uint8_t* byLevel = table.data() - lowest;
            for (size_t n = 0; n < count; ++n) out[n] = byLevel[scratch.narrowSums[n]];
        } else {
            scratch.wideSums.resize(count);
            Convolve(taps, scratch.window, count, scratch.wideSums.data());
            for (size_t n = 0; n < count; ++n) out[n] = finish(scratch.wideSums[n]);
        }
    });
}

bool CPicture::Median(long size) {
    if (!ValidWindow(*this, size)) return false;
    const uint32_t channels = PrepareSamples(*this);
    if (channels == 0) return false;
    const size_t count = size_t{m_width} * channels;
    return FilterRows(*this, channels, size, [&](long y, CPaddedRows& rows, uint8_t* out, SRowScratch& scratch) {
        WindowRows(rows, y, size, scratch.window);
        if (size == 3) {
            const uint8_t* in[9];
            for (size_t j = 0; j < 3; ++j)
                for (size_t i = 0; i < 3; ++i) in[j * 3 + i] = scratch.window[j] + i * channels;
            MedianOfNineRow(in, count, out);
            return;
        }
        CSlidingMedian(size).Row(scratch.window, m_width, channels, out);
    });
}

bool CPicture::Erode(long size) { return Morphology(*this, size, Smaller); }

bool CPicture::Dilate(long size) { return Morphology(*this, size, Larger); }

bool CPicture::Contour() {
    // Light where the neighbourhood is even, dark along edges: 255 minus the spread of the 3 x 3 window.
    constexpr long kSize = 3;
    const uint32_t channels = PrepareSamples(*this);
    if (channels == 0) return false;
    const size_t count = size_t{m_width} * channels;
    const auto lowest = ExtremeOfWindow(count, channels, kSize, Smaller);
    const auto highest = ExtremeOfWindow(count, channels, kSize, Larger);
    return FilterRows(*this, channels, kSize, [&](long y, CPaddedRows& rows, uint8_t* out, SRowScratch& scratch) {
        scratch.moreBytes.resize(count);
        lowest(y, rows, scratch.moreBytes.data(), scratch);
        highest(y, rows, out, scratch);
        for (size_t n = 0; n < count; ++n) out[n] = static_cast<uint8_t>(255 - (out[n] - scratch.moreBytes[n]));
    });
}

bool CPicture::Repair(float radius, long iterations, long colourSpace) {
    if (!(radius > 0) || !std::isfinite(radius) || iterations < 1) {
        SetLastError("Invalid repair settings");
        return false;
    }
    const CChannelSpace space(colourSpace);
    if (!space.IsValid()) {
        SetLastError("Unknown colour space " + std::to_string(colourSpace));
        return false;
    }
    const uint32_t channels = PrepareSamples(*this);
    if (channels == 0) return false;
    const float rate = std::min(radius, kMaxRate);
    const size_t pixels = size_t{m_width} * m_height;

    // The channels as planes of floats, in the chosen colour space for colour pictures.
    std::vector<std::vector<float>> planes(channels, std::vector<float>(pixels));
    ParallelRows(m_height, [&](uint32_t begin, uint32_t end) {
        std::vector<uint8_t> split(size_t{m_width} * 3);
        for (uint32_t y = begin; y < end; ++y) {
            const uint8_t* row = GetBits(y);
            const size_t at = size_t{y} * m_width;
            if (channels == 1) {
                std::copy(row, row + m_width, planes[0].begin() + long(at));
                continue;
            }
            space.Split(row, m_width, split.data(), split.data() + m_width, split.data() + 2 * m_width);
            for (uint32_t c = 0; c < 3; ++c)
                std::copy(split.begin() + long(c * m_width), split.begin() + long((c + 1) * m_width),
                          planes[c].begin() + long(at));
        }
    });

    std::vector<float> next(pixels);
    const long steps = iterations * long(channels);
    for (long step = 0; step < steps; ++step) {
        std::vector<float>& plane = planes[size_t(step % long(channels))];
        const SProgressSpan span{step * 100 / steps, (step + 1) * 100 / steps};
        const bool done = ParallelRows(
            m_height,
            [&](uint32_t begin, uint32_t end) { DiffuseRows(plane, next, m_width, m_height, rate, begin, end); }, this,
            span);
        if (!done) return Cancelled(*this);
        plane.swap(next);
    }

    ParallelRows(m_height, [&](uint32_t begin, uint32_t end) {
        std::vector<uint8_t> levels(size_t{m_width} * channels);
        for (uint32_t y = begin; y < end; ++y) {
            const size_t at = size_t{y} * m_width;
            for (uint32_t c = 0; c < channels; ++c)
                for (uint32_t x = 0; x < m_width; ++x)
                    levels[c * m_width + x] =
                        static_cast<uint8_t>(std::clamp(std::lround(planes[c][at + x]), 0L, 255L));
            if (channels == 1) std::copy(levels.begin(), levels.end(), GetBits(y));
            else space.Join(levels.data(), levels.data() + m_width, levels.data() + 2 * m_width, m_width, GetBits(y));
        }
    });
    return true;
}
