/*
 * Counts a picture's histogram and tracks which state of the picture the stored counts belong to.
 * A counter notes PictureGeneration, counts, then offers the result to Store, which refuses it if
 * PictureChanged has run since. BeginCount must precede the worker's reading and EndCount follow
 * it, or WaitForCount could let the picture change too early.
 */
#include "document/histogram.h"

#include <atomic>

#include "kit/picture.h"

SHistogram CountHistogram(const CPicture& picture) {
    SHistogram counts;
    counts.m_hist_max = picture.Histogram(counts.m_hist_red.data(), counts.m_hist_green.data(),
                                          counts.m_hist_blue.data(), counts.m_hist_grey.data(), 0);
    return counts;
}

uint64_t CHistogramState::NextGeneration() {
    // Generation 0 is never handed out: it marks counts never made.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

void CHistogramState::PictureChanged() { m_picture_generation = NextGeneration(); }

bool CHistogramState::Store(const SHistogram& counts, uint64_t generation) {
    if (generation != m_picture_generation) return false;
    m_counts = counts;
    m_counted_generation = generation;
    return true;
}

void CHistogramState::BeginCount() {
    std::lock_guard lock(m_count_guard);
    m_counting = true;
}

void CHistogramState::EndCount() {
    {
        std::lock_guard lock(m_count_guard);
        m_counting = false;
    }
    m_count_ended.notify_all();
}

void CHistogramState::WaitForCount() {
    std::unique_lock lock(m_count_guard);
    // The predicate handles spurious wake-ups and returns at once when no count is running.
    m_count_ended.wait(lock, [this] { return !m_counting; });
}
