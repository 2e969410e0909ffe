/*
 * Work counted in rows or units is cut into bands that several threads take from one shared
 * counter. A plan settles the band size and the thread count first, and RunBands then carries it
 * out, with the calling thread working beside its helpers. A thread that finishes early takes the
 * next band, so uneven bands still keep the cores busy.
 */
#include "kit/bands.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kBandsPerThread = 32;
constexpr uint32_t kMaxBandRows = 16;
constexpr uint32_t kMinRowsForThreads = 64;

unsigned CoreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

SBandPlan PlanRows(uint32_t rows) {
    // With 8 cores, 1000 rows give min(8, 1000 / 32 = 31) = 8 workers and bands of 1000 / 256 = 3
    // rows.
    const unsigned workers =
        rows < kMinRowsForThreads ? 1 : std::min<unsigned>(CoreCount(), rows / (kMinRowsForThreads / 2));
    return {std::clamp<uint32_t>(rows / (workers * kBandsPerThread), 1, kMaxBandRows), workers};
}

SBandPlan PlanBands(uint32_t units, uint32_t band) {
    band = std::max(band, 1u);
    const uint32_t bands = units / band + (units % band != 0);
    return {band, std::min<unsigned>(CoreCount(), std::max(bands, 1u))};
}

bool RunBands(uint32_t units, SBandPlan plan, const RowBandFunction& body, const std::function<bool()>& keepGoing,
              const std::function<void(uint32_t done)>& bandDone) {
    if (units == 0) return !keepGoing || keepGoing();
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> unitsDone{0};
    std::atomic<bool> stopped{false};

    auto work = [&] {
        for (;;) {
            const uint32_t begin = next.fetch_add(plan.band, std::memory_order_relaxed);
            if (begin >= units) return;
            if (keepGoing && !keepGoing()) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
            const uint32_t end = begin + std::min(plan.band, units - begin);
            body(begin, end);
            // fetch_add returns the count before this band, hence the second addition. Threads can
            // call bandDone at once, and their counts can arrive out of order.
            const uint32_t done = unitsDone.fetch_add(end - begin, std::memory_order_relaxed) + (end - begin);
            if (bandDone) bandDone(done);
        }
    };

    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < plan.workers; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads than hoped: the others share the units
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return !stopped.load(std::memory_order_relaxed);
}
