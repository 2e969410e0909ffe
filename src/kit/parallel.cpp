#include "kit/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "kit/picture.h"

namespace {

// Enough bands that progress moves smoothly and the cores finish close together, and bands small
// enough that a cancel is seen soon even in slow operations.
constexpr uint32_t kBandsPerThread = 32;
constexpr uint32_t kMaxBandRows = 16;
constexpr uint32_t kMinRowsForThreads = 64;

unsigned CoreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

unsigned WorkerCount(uint32_t rows) {
    if (rows < kMinRowsForThreads) return 1;
    return std::min<unsigned>(CoreCount(), rows / (kMinRowsForThreads / 2));
}

// Progress goes to the picture that can cancel only when span is given.
bool RunBands(uint32_t rows, uint32_t band, unsigned workers, const RowBandFunction& body, const CPicture* cancel,
              CPicture* progress, SProgressSpan span) {
    if (rows == 0) return !(cancel && cancel->IsCancelRequested());
    std::atomic<uint32_t> nextRow{0};
    std::atomic<uint32_t> rowsDone{0};
    std::atomic<bool> cancelled{false};

    auto work = [&] {
        for (;;) {
            const uint32_t begin = nextRow.fetch_add(band, std::memory_order_relaxed);
            if (begin >= rows) return;
            if (cancel && cancel->IsCancelRequested()) {
                cancelled.store(true, std::memory_order_relaxed);
                return;
            }
            const uint32_t end = begin + std::min(band, rows - begin);
            body(begin, end);
            const uint32_t done = rowsDone.fetch_add(end - begin, std::memory_order_relaxed) + (end - begin);
            if (progress)
                progress->SetProgress(span.from + static_cast<long>((span.to - span.from) * int64_t{done} / rows));
        }
    };

    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < workers; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads than hoped: the others share the rows
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return !cancelled.load(std::memory_order_relaxed);
}

}  // namespace

bool Cancelled(CPicture& picture) {
    picture.SetLastError(kCancelled);
    return false;
}

bool ParallelRows(uint32_t rows, const RowBandFunction& body, CPicture* progress, SProgressSpan span) {
    const unsigned workers = WorkerCount(rows);
    const uint32_t band = std::clamp<uint32_t>(rows / (workers * kBandsPerThread), 1, kMaxBandRows);
    return RunBands(rows, band, workers, body, progress, progress, span);
}

bool ParallelBands(uint32_t units, uint32_t band, const RowBandFunction& body, const CPicture* cancel) {
    band = std::max(band, 1u);
    const uint32_t bands = units / band + (units % band != 0);
    return RunBands(units, band, std::min<unsigned>(CoreCount(), std::max(bands, 1u)), body, cancel, nullptr, {});
}
