/*
 * Picks the band plan and hooks for RunBands: a picture adds a cancel check, and in ParallelRows
 * also progress.
 */
#include "kit/parallel.h"

#include "kit/picture.h"

bool Cancelled(CPicture& picture) {
    picture.SetLastError(kCancelled);
    return false;
}

bool ParallelRows(uint32_t rows, const RowBandFunction& body, CPicture* progress, SProgressSpan span) {
    if (!progress) return RunBands(rows, PlanRows(rows), body);
    return RunBands(
        rows, PlanRows(rows), body, [progress] { return !progress->IsCancelRequested(); },
        [progress, span, rows](uint32_t done) {
            // Multiplied in 64 bits against overflow. In a span of 50 to 100, 30 of 120 rows give
            // 50 + 1500 / 120 = 62.
            progress->SetProgress(span.from + static_cast<long>((span.to - span.from) * int64_t{done} / rows));
        });
}

bool ParallelBands(uint32_t units, uint32_t band, const RowBandFunction& body, const CPicture* cancel) {
    if (!cancel) return RunBands(units, PlanBands(units, band), body);
    return RunBands(units, PlanBands(units, band), body, [cancel] { return !cancel->IsCancelRequested(); });
}
