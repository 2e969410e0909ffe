#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/bgr_rows.h"
#include "effects/copies.h"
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
CEffectResult SplitImage(const CPicture& source, std::unique_ptr<CPicture>& output,
                         const SSplitImageSettings& settings) {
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

    std::vector<uint8_t> scratch;
    for (uint32_t y = 0; y < canvasHeight; ++y) {
        if (lastRow[y] < 0) continue;
        const uint8_t* row = ReadBgrRow(from, uint32_t(lastRow[y]), scratch);
        uint8_t* target = to.RowBgr(y);
        for (uint32_t x = 0; x < canvasWidth;) {
            if (lastColumn[x] < 0) {
                ++x;
                continue;
            }
            uint32_t run = 1;
            while (x + run < canvasWidth && lastColumn[x + run] == lastColumn[x] + run) ++run;
            std::memcpy(target + size_t{x} * 3, row + size_t(lastColumn[x]) * 3, size_t{run} * 3);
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
        if (!overwritten) to.Set(uint32_t(x), uint32_t(y), colour);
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

}  // namespace

CEffectResult RotatedCopies(const CPicture& source, std::unique_ptr<CPicture>& output,
                            const SRotatedCopiesSettings& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    const uint32_t width = source.GetWidth(), height = source.GetHeight();
    const double w = width, h = height;
    const auto side = static_cast<int64_t>(std::sqrt(w * w + h * h));
    std::unique_ptr<CPicture> canvas;
    CEffectResult made = MakeNewCanvas(source, side, side, canvas);
    if (!made.Ok()) return made;
    CPixelWriter to(*canvas);

    // Each copy covers the canvas's bottom-left part as large as that copy's turned picture.
    struct SCopy {
        CTurnSampler sampler;
        uint32_t columns;
        uint32_t rows;
    };
    std::vector<SCopy> copies;
    float angle = static_cast<float>(settings.angle);
    for (int k = 0; k < std::min(settings.copies, kMaxRotatedCopies); ++k) {
        const STurn turn = MakeTurn(angle, width, height);
        if (turn.width == 0 || turn.height == 0) return CEffectResult::Failed("Invalid picture size");
        const uint32_t columns = std::min(turn.width, to.Width());
        copies.push_back({CTurnSampler(turn, columns), columns, std::min(turn.height, to.Height())});
        angle += static_cast<float>(settings.angle);
    }

    // The source as blue, green, red rows: 24-bit pictures as they are, palette pictures through a copy.
    const CPixelReader reader(source);
    std::vector<uint8_t> bgrCopy;
    if (!reader.IsDirect()) {
        bgrCopy.resize(size_t{width} * height * 3);
        for (uint32_t y = 0; y < height; ++y) reader.ReadBgr(0, y, width, &bgrCopy[size_t{y} * width * 3]);
    }
    auto sourceRow = [&](uint32_t y) { return reader.IsDirect() ? reader.RowBgr(y) : &bgrCopy[size_t{y} * width * 3]; };
    const RGBQUAD outside = TurnedOutsideColour(source);
    const uint8_t outsideBgr[3] = {outside.rgbBlue, outside.rgbGreen, outside.rgbRed};
    const RGBQUAD first = RGBtoRGBQUAD(settings.colour);
    const uint8_t firstBgr[3] = {first.rgbBlue, first.rgbGreen, first.rgbRed};

    // Row by row, every copy in turn averages its pixels into the canvas row: the first with the
    // colour, each later one with what the copies before it left.
    ParallelRows(to.Height(), [&](uint32_t begin, uint32_t end) {
        for (uint32_t y = begin; y < end; ++y) {
            uint8_t* target = to.RowBgr(y);
            for (size_t k = 0; k < copies.size(); ++k) {
                const SCopy& copy = copies[k];
                if (y >= copy.rows) continue;
                const CTurnSampler::SRow row = copy.sampler.Row(y);
                for (uint32_t x = 0; x < copy.columns; ++x) {
                    const long sx = copy.sampler.SourceX(row, x), sy = copy.sampler.SourceY(row, x);
                    const bool inside =
                        sx >= 0 && sy >= 0 && sx < static_cast<long>(width) && sy < static_cast<long>(height);
                    const uint8_t* pixel = inside ? sourceRow(static_cast<uint32_t>(sy)) + size_t(sx) * 3 : outsideBgr;
                    const uint8_t* under = k == 0 ? firstBgr : target + size_t{x} * 3;
                    uint8_t* out = target + size_t{x} * 3;
                    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((under[c] + pixel[c]) / 2);
                }
            }
        }
    });
    output = std::move(canvas);
    return CEffectResult::Done();
}
