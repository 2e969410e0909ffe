// The document's histogram: counted once per state of the picture, stale after every change.
#include <atomic>
#include <chrono>
#include <thread>

#include "document/histogram.h"
#include "test_host.h"

namespace {

class HistogramTest : public DocumentTest {};

}  // namespace

TEST_F(HistogramTest, SingleColourPictureHasOneLevelPerChannel) {
    const SHistogram counts = CountHistogram(*SolidPicture(5, 4, RGBQUAD{30, 20, 10, 0}));
    EXPECT_EQ(counts.m_hist_max, 20);
    EXPECT_EQ(counts.m_hist_red[10], 20);
    EXPECT_EQ(counts.m_hist_green[20], 20);
    EXPECT_EQ(counts.m_hist_blue[30], 20);
    long grey = 0;
    for (const long count : counts.m_hist_grey) grey += count;
    EXPECT_EQ(grey, 20);
    EXPECT_EQ(CountHistogram(CPicture()).m_hist_max, 0);
}

TEST_F(HistogramTest, EveryUpdateMakesTheCountsStaleAndLateCountsAreDropped) {
    CPictureDocument& doc = Document(SolidPicture(4, 4));
    CHistogramState& state = doc.Histogram();
    EXPECT_FALSE(state.IsCurrent());
    const uint64_t before = state.PictureGeneration();
    ASSERT_TRUE(state.Store(CountHistogram(*doc.GetPicture()), before));
    EXPECT_TRUE(state.IsCurrent());

    // A change and its undo: each ends in an update of the views.
    doc.SaveSnapshot();
    doc.GetPicture()->Negative();
    doc.UpdateAllViews(HINT_REPAINT);
    EXPECT_FALSE(state.IsCurrent());
    EXPECT_FALSE(state.Store(CountHistogram(*doc.GetPicture()), before));
    ASSERT_TRUE(state.Store(CountHistogram(*doc.GetPicture()), state.PictureGeneration()));
    doc.OnUndo();
    EXPECT_FALSE(state.IsCurrent());

    // Generations are unique across documents, so a count cannot land in another document.
    CPictureDocument other(m_app, m_host);
    EXPECT_NE(other.Histogram().PictureGeneration(), state.PictureGeneration());
}

TEST_F(HistogramTest, ChangesWaitForACountOnAnotherThread) {
    CPictureDocument& doc = Document(SolidPicture(4, 4));
    std::atomic<bool> countEnded{false};
    doc.Histogram().BeginCount();
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        countEnded = true;
        doc.Histogram().EndCount();
    });
    doc.SaveSnapshot();
    EXPECT_TRUE(countEnded);
    worker.join();
}
