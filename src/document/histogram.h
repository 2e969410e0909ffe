#pragma once
// The red, green, blue and grey histograms of a picture, as the histogram bar draws them.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CPicture;

struct SHistogram {
    std::array<long, 256> m_hist_red{};
    std::array<long, 256> m_hist_green{};
    std::array<long, 256> m_hist_blue{};
    std::array<long, 256> m_hist_grey{};
    // The largest count of the four tables; 0 for an empty picture.
    long m_hist_max = 0;
};

// One pass over the picture, spread over the cores, in the RGB colour space.
SHistogram CountHistogram(const CPicture& picture);

// The document's histogram and the state of its picture it was counted from. Every change of the
// picture takes a new picture generation, unique across documents, so a count that finishes after
// a change (or after its document is gone and another took its place) is recognised as stale.
class CHistogramState {
public:
    const SHistogram& Counts() const { return m_counts; }
    bool IsCurrent() const { return m_counted_generation == m_picture_generation; }
    uint64_t PictureGeneration() const { return m_picture_generation; }
    // The picture changed: the counts no longer describe it.
    void PictureChanged();
    // Keeps counts made from the picture of that generation; older ones are dropped.
    bool Store(const SHistogram& counts, uint64_t generation);

    // A count on a worker thread reads the document's picture itself, which is far cheaper than
    // copying it first: the document waits for the count before its picture changes or goes.
    void BeginCount();
    void EndCount();
    void WaitForCount();

private:
    SHistogram m_counts;
    uint64_t m_picture_generation = NextGeneration();
    uint64_t m_counted_generation = 0;
    std::mutex m_count_guard;
    std::condition_variable m_count_ended;
    bool m_counting = false;

    static uint64_t NextGeneration();
};
