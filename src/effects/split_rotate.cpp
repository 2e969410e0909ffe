#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/bgr_rows.h"
#include "effects/copies.h"
#include "effects/transparency.h"
#include "kit/parallel.h"
#include "kit/turn.h"

namespace {

// Where the split puts the source columns (or rows), found by walking the counters the way the
// pixels are walked: a column gap follows a column whose counter reached the segment width, a row
// gap comes before a row whose counter reached the segment height. Once segments − 1 gaps are in,
// the rest of the picture stays with the last segment, so nothing is pushed off the canvas.
struct SSplitAxis {
    std::vector<int64_t> place;   // canvas coordinate of each source column or row
    std::vector<int64_t> before;  // its coordinate before this step's gap (rows: where the gap lines go)
    std::vector<bool> gap;        // a gap is inserted at this column (after it) or row (before it)
};

SSplitAxis WalkSplitAxis(uint32_t length, int segments, int64_t gap, int64_t start, bool gapBefore) {
    const uint32_t segmentLength = length / static_cast<uint32_t>(segments);
    SSplitAxis axis;
    axis.place.resize(length);
    axis.before.resize(length);
    axis.gap.resize(length);
    int64_t out = start;
    uint32_t counter = 0;
    int gapsLeft = segments - 1;
    for (uint32_t i = 0; i < length; ++i) {
        axis.before[i] = out;
        if (counter == segmentLength) {
            counter = 0;
            if (gapsLeft > 0) {
                --gapsLeft;
                axis.gap[i] = true;
            }
        }
        if (axis.gap[i] && gapBefore) out += gap;
        axis.place[i] = out;
        if (axis.gap[i] && !gapBefore) out += gap;
        ++out;
        ++counter;
    }
    return axis;
}

// For each canvas coordinate, the last source column (row) placed there, or -1.
std::vector<int64_t> LastPlaced(const std::vector<int64_t>& place, uint32_t canvasLength) {
    std::vector<int64_t> last(canvasLength, -1);
    for (size_t i = 0; i < place.size(); ++i)
        if (place[i] >= 0 && place[i] < canvasLength) last[size_t(place[i])] = int64_t(i);
    return last;
}

}  // namespace

// The pixels are walked column by column, and row by row inside a column; the border lines are
// written between the pixel writes. Walking that way is slow on large pictures, so the pixels are
// copied row by row and each border pixel is kept only where the walk would write it after the
// last picture pixel that lands there.
CEffectResult SplitImage(const CPicture& source, std::unique_ptr<CPicture>& output, const SSplitImageArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    const CPixelReader from(source);
    const uint32_t width = from.Width(), height = from.Height();
    const int across = std::max(settings.horizontalSegments, 1), down = std::max(settings.verticalSegments, 1);
    const int64_t margin = settings.border ? 4 : 0;
    std::unique_ptr<CPicture> canvas;
    CEffectResult made = MakeNewCanvas(source, width + int64_t{across - 1} * settings.gap + margin,
                                       height + int64_t{down - 1} * settings.gap + margin, canvas);
    if (!made.Ok()) return made;
    CPixelWriter to(*canvas);
    const uint32_t canvasWidth = to.Width(), canvasHeight = to.Height();

    // With the border, the first column starts at canvas column 2.
    const SSplitAxis columns = WalkSplitAxis(width, across, settings.gap, settings.border ? 2 : 0, false);
    const SSplitAxis rows = WalkSplitAxis(height, down, settings.gap, 0, true);
    const std::vector<int64_t> lastColumn = LastPlaced(columns.place, canvasWidth);
    const std::vector<int64_t> lastRow = LastPlaced(rows.place, canvasHeight);

    // The segments keep their alpha; gaps and lines are opaque.
    const bool alpha = HasAlpha(source);
    if (alpha) canvas->AlphaCreate();
    std::vector<uint8_t> scratch, alphaRow(alpha ? width : 0);
    for (uint32_t y = 0; y < canvasHeight; ++y) {
        if (lastRow[y] < 0) continue;
        const uint8_t* row = ReadBgrRow(from, uint32_t(lastRow[y]), scratch);
        if (alpha) ReadAlphaRow(source, uint32_t(lastRow[y]), alphaRow.data());
        uint8_t* target = to.RowBgr(y);
        for (uint32_t x = 0; x < canvasWidth;) {
            if (lastColumn[x] < 0) {
                ++x;
                continue;
            }
            uint32_t run = 1;
            while (x + run < canvasWidth && lastColumn[x + run] == lastColumn[x] + run) ++run;
            std::memcpy(target + size_t{x} * 3, row + size_t(lastColumn[x]) * 3, size_t{run} * 3);
            if (alpha) std::copy_n(&alphaRow[size_t(lastColumn[x])], run, canvas->AlphaGetPointer(x, y));
            x += run;
        }
    }
    if (!settings.border) {
        output = std::move(canvas);
        return CEffectResult::Done();
    }

    // A border pixel written at column sx, row sy (before that row's pixel, or after the whole
    // column when afterColumn) survives unless a picture pixel lands on it later.
    const RGBQUAD colour = RGBtoRGBQUAD(settings.borderColour);
    auto line = [&](int64_t x, int64_t y, uint32_t sx, uint32_t sy, bool afterColumn) {
        if (x < 0 || y < 0 || x >= canvasWidth || y >= canvasHeight) return;
        const int64_t lastX = lastColumn[size_t(x)], lastY = lastRow[size_t(y)];
        const bool overwritten =
            lastX >= 0 && lastY >= 0 && (lastX > sx || (lastX == sx && !afterColumn && lastY >= sy));
        if (overwritten) return;
        to.Set(uint32_t(x), uint32_t(y), colour);
        canvas->AlphaSet(x, y, 255);
    };
    for (uint32_t sy = 0; sy < height; ++sy) line(1, rows.before[sy], 0, sy, false);
    for (uint32_t sx = 0; sx < width; ++sx) {
        const int64_t x = columns.place[sx];
        if (columns.gap[sx] || sx == width - 1)
            for (uint32_t sy = 0; sy < height; ++sy) {
                line(x + 1, rows.before[sy] - 1, sx, sy, false);
                line(x + settings.gap, rows.before[sy] - 1, sx, sy, false);
            }
        for (uint32_t sy = 0; sy < height; ++sy)
            if (rows.gap[sy]) {
                line(x, rows.before[sy], sx, sy, false);
                line(x, rows.before[sy] + settings.gap - 1, sx, sy, false);
            }
        line(x, 0, sx, height, true);
    }
    output = std::move(canvas);
    return CEffectResult::Done();
}

namespace {

// The colour a turned copy shows where its source pixel lies outside the picture: what the kit's
// rotation fills in there (the transparent colour if set, else pixel (0, 0)), read back like a pixel.
RGBQUAD TurnedOutsideColour(const CPicture& source) {
    if (source.GetBpp() > 8) return source.GetPixelColor(-1, -1, false);
    const auto index =
        source.IsTransparent() ? static_cast<uint8_t>(source.GetTransIndex()) : source.GetPixelIndex(0, 0);
    RGBQUAD colour = source.GetPaletteColor(static_cast<uint8_t>(index & ((1u << source.GetBpp()) - 1)));
    colour.rgbReserved = 0;
    return colour;
}

// count pixels of one colour as blue, green, red triples.
std::vector<uint8_t> BgrRun(RGBQUAD colour, uint32_t count) {
    std::vector<uint8_t> run(size_t{count} * 3);
    for (size_t i = 0; i < run.size(); i += 3) {
        run[i] = colour.rgbBlue;
        run[i + 1] = colour.rgbGreen;
        run[i + 2] = colour.rgbRed;
    }
    return run;
}

// out = (under + pixels) / 2 byte by byte; out may be under.
void AverageBytes(const uint8_t* under, const uint8_t* pixels, uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((under[i] + pixels[i]) / 2);
}

// One turned copy: where its pixels come from and the bottom-left part of the canvas it covers,
// as large as its turned picture.
struct STurnedCopy {
    CTurnSampler sampler;
    uint32_t columns;
    uint32_t rows;
};

// The source as blue, green, red rows: 24-bit pictures as they are, palette pictures through a copy.
class CBgrSource {
public:
    explicit CBgrSource(const CPicture& source) : m_width(source.GetWidth()), m_height(source.GetHeight()) {
        const CPixelReader reader(source);
        if (reader.IsDirect()) {
            m_bits = reader.RowBgr(0);
            m_stride = source.GetRowStride();
            return;
        }
        m_stride = size_t{m_width} * 3;
        m_copy.resize(m_stride * m_height);
        for (uint32_t y = 0; y < m_height; ++y) reader.ReadBgr(0, y, m_width, &m_copy[y * m_stride]);
        m_bits = m_copy.data();
    }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    const uint8_t* Bits() const { return m_bits; }
    size_t Stride() const { return m_stride; }
    // The bytes from a pixel to the one offset columns right and rows up, as an unsigned step.
    uintptr_t Distance(CTurnSampler::SOffset offset) const {
        return static_cast<uintptr_t>(offset.rows * static_cast<long>(m_stride) + offset.columns * 3);
    }

private:
    uint32_t m_width;
    uint32_t m_height;
    const uint8_t* m_bits = nullptr;
    size_t m_stride = 0;
    std::vector<uint8_t> m_copy;
};

// Averages the turned copies into canvas rows, one copy after the other: the first with the
// colour, each later one with what the copies before it left there.
class CCopiesAverager {
public:
    CCopiesAverager(const CBgrSource& source, const std::vector<STurnedCopy>& copies, RGBQUAD first, RGBQUAD outside,
                    uint32_t canvasWidth)
        : m_source(source),
          m_copies(copies),
          m_first(BgrRun(first, canvasWidth)),
          m_outside(BgrRun(outside, canvasWidth)),
          m_canvas_width(canvasWidth) {}

    // Canvas rows begin .. end - 1. Rows go in blocks and each block in tiles of columns, so that the
    // source pixels that a tile's rows read along slanted lines stay in the cache from row to row.
    void AverageRows(CPixelWriter& canvas, uint32_t begin, uint32_t end) const {
        const size_t copies = m_copies.size();
        std::vector<CTurnSampler::SSpan> spans(size_t{kBlockRows} * copies);
        std::vector<uint8_t> gathered(size_t{kTileColumns} * 3);
        for (uint32_t top = begin; top < end; top += kBlockRows) {
            const uint32_t bottom = std::min(end, top + kBlockRows);
            for (uint32_t y = top; y < bottom; ++y)
                for (size_t k = 0; k < copies; ++k) {
                    const CTurnSampler& sampler = m_copies[k].sampler;
                    if (y < m_copies[k].rows)
                        spans[(y - top) * copies + k] =
                            sampler.InsideSpan(sampler.Row(y), m_source.Width(), m_source.Height());
                }
            for (uint32_t left = 0; left < m_canvas_width; left += kTileColumns) {
                const uint32_t right = std::min(m_canvas_width, left + kTileColumns);
                for (size_t k = 0; k < copies; ++k) {
                    const STurnedCopy& copy = m_copies[k];
                    if (left >= copy.columns) continue;
                    const SColumns columns{left, std::min(right, copy.columns)};
                    for (uint32_t y = top; y < std::min(bottom, copy.rows); ++y) {
                        uint8_t* target = canvas.RowBgr(y);
                        AverageCopy(copy, y, spans[(y - top) * copies + k], columns, k == 0 ? m_first.data() : target,
                                    target, gathered.data());
                    }
                }
            }
        }
    }

private:
    static constexpr uint32_t kBlockRows = 64;
    static constexpr uint32_t kTileColumns = 256;
    static constexpr uint32_t kPrefetchRows = 4;

    struct SColumns {
        uint32_t left;
        uint32_t right;
    };

    // Columns left .. right - 1 of canvas row y: the copy's source pixels where they lie inside the
    // picture (the columns inside), the outside colour elsewhere.
    void AverageCopy(const STurnedCopy& copy, uint32_t y, CTurnSampler::SSpan inside, SColumns columns,
                     const uint8_t* under, uint8_t* target, uint8_t* gathered) const {
        const uint32_t left = columns.left, right = columns.right;
        const uint32_t begin = std::clamp(inside.begin, left, right), end = std::clamp(inside.end, begin, right);
        const CTurnSampler::SRow row = copy.sampler.Row(y);
        const uint8_t* const bits = m_source.Bits();
        const size_t stride = m_source.Stride();
        const uintptr_t ahead = m_source.Distance(copy.sampler.Step(kPrefetchRows));
        int32_t sx[CTurnSampler::kRunLength], sy[CTurnSampler::kRunLength];
        for (uint32_t x = begin; x < end; x += CTurnSampler::kRunLength) {
            copy.sampler.SourceRun(row, x, sx, sy);
            const uint32_t count = std::min(CTurnSampler::kRunLength, end - x);
            uint8_t* out = gathered + size_t{x - left} * 3;
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* pixel = bits + static_cast<size_t>(sy[i]) * stride + static_cast<size_t>(sx[i]) * 3;
                // The pixel this column reads a few rows on: along slanted lines, caches and the
                // hardware's own prefetching cannot foresee it. Outside the picture it is harmless.
                __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(pixel) + ahead));
                std::memcpy(out + size_t{i} * 3, pixel, 3);
            }
        }
        auto bytes = [](uint32_t from, uint32_t to) { return size_t{to - from} * 3; };
        const size_t at = size_t{left} * 3, inAt = size_t{begin} * 3, afterAt = size_t{end} * 3;
        AverageBytes(under + at, m_outside.data() + at, target + at, bytes(left, begin));
        AverageBytes(under + inAt, gathered + bytes(left, begin), target + inAt, bytes(begin, end));
        AverageBytes(under + afterAt, m_outside.data() + afterAt, target + afterAt, bytes(end, right));
    }

    const CBgrSource& m_source;
    const std::vector<STurnedCopy>& m_copies;
    const std::vector<uint8_t> m_first;
    const std::vector<uint8_t> m_outside;
    const uint32_t m_canvas_width;
};

}  // namespace

CEffectResult RotatedCopies(const CPicture& source, std::unique_ptr<CPicture>& output,
                            const SRotatedCopiesArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    const uint32_t width = source.GetWidth(), height = source.GetHeight();
    const double w = width, h = height;
    const auto side = static_cast<int64_t>(std::sqrt(w * w + h * h));
    std::unique_ptr<CPicture> canvas;
    CEffectResult made = MakeNewCanvas(source, side, side, canvas);
    if (!made.Ok()) return made;
    CPixelWriter to(*canvas);

    std::vector<STurnedCopy> copies;
    float angle = static_cast<float>(settings.angle);
    for (int k = 0; k < std::min(settings.copies, kMaxRotatedCopies); ++k) {
        const STurn turn = MakeTurn(angle, width, height);
        if (turn.width == 0 || turn.height == 0) return CEffectResult::Failed("Invalid picture size");
        const uint32_t columns = std::min(turn.width, to.Width());
        copies.push_back({CTurnSampler(turn, columns), columns, std::min(turn.height, to.Height())});

        angle += static_cast<float>(settings.angle);
    }

    // Every pixel is an average with the colour: the result is opaque, and a picture with alpha is
    // read as laid over the colour.
    const CPicture laidOver = HasAlpha(source) ? LaidOver(source, RGBtoRGBQUAD(settings.colour)) : CPicture();
    const CPicture& colours = laidOver.IsValid() ? laidOver : source;
    const CBgrSource bgr(colours);
    const CCopiesAverager averager(bgr, copies, RGBtoRGBQUAD(settings.colour), TurnedOutsideColour(colours),
                                   to.Width());
    ParallelRows(to.Height(), [&](uint32_t begin, uint32_t end) { averager.AverageRows(to, begin, end); });
    output = std::move(canvas);
    return CEffectResult::Done();
}
