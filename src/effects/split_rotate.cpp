#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/bgr_rows.h"
#include "effects/copies.h"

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

CEffectResult RotatedCopies(const CPicture& source, std::unique_ptr<CPicture>& output,
                            const SRotatedCopiesSettings& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    const double w = source.GetWidth(), h = source.GetHeight();
    const auto side = static_cast<int64_t>(std::sqrt(w * w + h * h));
    std::unique_ptr<CPicture> canvas;
    CEffectResult made = MakeNewCanvas(source, side, side, canvas);
    if (!made.Ok()) return made;
    CPixelWriter to(*canvas);

    // Rotate reports progress on the picture it turns, so it turns a working copy.
    CPicture work(source);
    const RGBQUAD first = RGBtoRGBQUAD(settings.colour);
    const uint8_t firstBgr[3] = {first.rgbBlue, first.rgbGreen, first.rgbRed};
    float turn = static_cast<float>(settings.angle);
    std::vector<uint8_t> scratch;
    for (int k = 0; k < std::min(settings.copies, kMaxRotatedCopies); ++k) {
        CPicture turned;
        if (!work.Rotate(turn, &turned)) return CEffectResult::Failed(work.GetLastError());
        const CPixelReader copy(turned);
        const uint32_t rowsUsed = std::min(copy.Height(), to.Height());
        const uint32_t columnsUsed = std::min(copy.Width(), to.Width());
        for (uint32_t y = 0; y < rowsUsed; ++y) {
            const uint8_t* pixels = ReadBgrRow(copy, y, scratch);
            uint8_t* target = to.RowBgr(y);
            for (uint32_t i = 0; i < columnsUsed * 3; ++i) {
                const uint8_t under = k == 0 ? firstBgr[i % 3] : target[i];
                target[i] = static_cast<uint8_t>((under + pixels[i]) / 2);
            }
        }
        turn += static_cast<float>(settings.angle);
    }
    output = std::move(canvas);
    return CEffectResult::Done();
}
