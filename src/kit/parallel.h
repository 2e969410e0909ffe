#pragma once
// Spreads the rows of a picture operation over the machine's cores.
#include <cstdint>

#include "kit/bands.h"

class CPicture;

// Part of a picture's progress (0-100) that one pass of an operation fills.
struct SProgressSpan {
    long from = 0;
    long to = 100;
};

// Calls body for bands of rows that together cover [0, rows), each row exactly once, on all
// cores for large jobs. With a picture, its progress climbs through span as bands finish and no
// band starts once its cancel flag is set. Returns false when cancelled (some rows left undone).
// body must not throw.
bool ParallelRows(uint32_t rows, const RowBandFunction& body, CPicture* progress = nullptr, SProgressSpan span = {});

// As ParallelRows, for units of work that are few but large (blocks of a file being compressed):
// bands of band units (the last one shorter), handed out in increasing order, on as many cores
// as there are bands. No band starts once the picture's cancel flag is set; the progress is left
// to the caller.
bool ParallelBands(uint32_t units, uint32_t band, const RowBandFunction& body, const CPicture* cancel = nullptr);

// What an operation stopped by the cancel flag leaves as its error.
constexpr const char* kCancelled = "Cancelled";

// Leaves kCancelled as the picture's last error and returns false.
bool Cancelled(CPicture& picture);
