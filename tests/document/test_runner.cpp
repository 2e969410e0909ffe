// Filter commands on the worker thread: the undo step, the progress messages, the busy state, and
// closing a document while an operation runs.
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <thread>

#include "catalogue/picture_operations.h"
#include "catalogue/tools.h"
#include "document/command_dispatch.h"
#include "document/commands.h"
#include "test_host.h"

namespace {

class RunnerTest : public DocumentTest {
protected:
    void WaitUntilIdle(CPictureDocument& doc) {
        while (doc.IsBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The watcher's last message, at most a second after the worker.
    void WaitForRefresh() {
        for (int i = 0; i < 200; ++i) {
            const auto posted = m_host.Posted();
            if (!posted.empty() && posted.back().first == POSTED_FINISHED) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

}  // namespace

TEST_F(RunnerTest, OperationRecordsAStepAndReportsToTheView) {
    CPictureDocument& doc = Document(SolidPicture(6, 4, {10, 20, 30, 0}));
    ASSERT_TRUE(RunDocumentCommand(doc, ID_NEGATIVE));
    WaitUntilIdle(doc);
    WaitForRefresh();
    EXPECT_EQ(doc.GetPicture()->GetPixelColor(0, 0, false), (RGBQUAD{245, 235, 225, 0}));
    EXPECT_EQ(doc.History().Level(), 1);
    EXPECT_EQ(doc.GetPicture()->GetProgress(), 100);
    // Progress while it ran (none when it was quick), then 100 and the refresh.
    auto posted = m_host.Posted();
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted[posted.size() - 2], (std::pair<int, int>(POSTED_PROGRESS, 100)));
    EXPECT_EQ(posted.back(), (std::pair<int, int>(POSTED_FINISHED, 0)));
    posted.resize(posted.size() - 2);
    for (const auto& [message, value] : posted) EXPECT_TRUE(message == POSTED_PROGRESS && value < 100);
    doc.OnUndo();
    EXPECT_EQ(doc.GetPicture()->GetPixelColor(0, 0, false), (RGBQUAD{10, 20, 30, 0}));
}

// A large picture's median used to spend most of its run preparing before any progress, then
// climbed from 0 to 100 between two polls: the view showed "0 %" and then "100 %".
TEST_F(RunnerTest, ALongFilterRaisesItsProgressFromTheStart) {
    CPictureDocument& doc = Document(PhotoLikePicture(6000, 4000));
    const CPicture* picture = doc.GetPicture();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(RunDocumentCommand(doc, ID_MEDIAN));
    std::optional<Clock::time_point> firstRise;
    std::set<long> between;
    while (doc.IsBusy()) {
        const long value = picture->GetProgress();
        if (value > 0 && !firstRise) firstRise = Clock::now();
        if (value > 0 && value < 100) between.insert(value);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double busy = std::chrono::duration<double>(Clock::now() - start).count();
    WaitForRefresh();
    ASSERT_TRUE(firstRise);
    // The operation's own time, without the undo snapshot taken before it.
    doc.UpdateStatusPanes();
    double operation = 0;
    ASSERT_EQ(std::sscanf(m_host.m_panes[STATUS_PANE_TIME].c_str(), "Time (s): %lf", &operation), 1);
    const double beforeOperation = busy - operation;
    const double atZero = std::chrono::duration<double>(*firstRise - start).count() - beforeOperation;
    EXPECT_LT(atZero, operation / 4) << "progress stayed at 0 for " << atZero << " s of " << operation << " s";
    EXPECT_GE(between.size(), 10u);
    // What the view hears climbs and ends at 100.
    int last = 0;
    for (const auto& [message, value] : m_host.Posted()) {
        if (message != POSTED_PROGRESS) continue;
        EXPECT_GE(value, last);
        last = value;
    }
    EXPECT_EQ(last, 100);
}

TEST_F(RunnerTest, ParametersReachTheKit) {
    CPictureDocument& doc = Document(SolidPicture(201, 101));
    SResizeChoice resize;
    resize.scale_image = true;
    resize.scale = 0.75f;
    const SPictureSize size = ResizedSize(*doc.GetPicture(), resize);
    EXPECT_EQ(size.width, 150);
    EXPECT_EQ(size.height, 75);
    ASSERT_TRUE(
        StartToolOperation(doc, *FindTool("resize"), {{"width", long{size.width}}, {"height", long{size.height}}}));
    WaitUntilIdle(doc);
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 150u);
    EXPECT_EQ(doc.GetPicture()->GetHeight(), 75u);

    EXPECT_EQ(ToThousandths(12.345f), 12345);
    EXPECT_EQ(ToThousandths(-0.0004f), 0);
    EXPECT_EQ(ToThousandths(1.23f), 1230);
    resize.scale_image = false;
    resize.width = 30;
    resize.height = 20;
    const SPictureSize given = ResizedSize(*doc.GetPicture(), resize);
    EXPECT_EQ(given.width, 30);
    EXPECT_EQ(given.height, 20);
}

TEST_F(RunnerTest, AFailedOperationSaysWhyAndLeavesNoStep) {
    CPictureDocument& doc = Document(SolidPicture(6, 4, {10, 20, 30, 0}));
    doc.SaveSnapshot();
    ASSERT_TRUE(StartToolOperation(doc, *FindTool("resize"), {{"width", 100000L}, {"height", 100000L}}));
    WaitUntilIdle(doc);
    EXPECT_EQ(doc.History().Level(), 1);
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 6u);
    EXPECT_EQ(doc.GetPicture()->GetPixelColor(0, 0, false), (RGBQUAD{10, 20, 30, 0}));
    const std::string failure = doc.TakeOperationFailure();
    EXPECT_FALSE(failure.empty());
    EXPECT_TRUE(doc.TakeOperationFailure().empty());
}

TEST_F(RunnerTest, BusyDocumentDisablesWhatTheRulesSay) {
    CPictureDocument& doc = Document(PhotoLikePicture(2000, 1500));
    doc.SaveSnapshot();
    doc.SaveSnapshot();
    doc.OnUndo();
    ASSERT_TRUE(RunDocumentCommand(doc, ID_MEDIAN));
    ASSERT_TRUE(doc.IsBusy());
    for (int id : {ID_FILE_SAVE_AS, ID_EDIT_UNDO, ID_EDIT_REDO, ID_MEDIAN, ID_ROTATE, ID_SPLIT_RGB, ID_COMBINE,
                   ID_ALPHA_OPACITY, ID_EDIT_COPY})
        EXPECT_FALSE(EvaluateCommand(doc, id).enabled) << id;
    for (int id : {ID_FILE_SAVE, ID_VIEW_STRETCH, ID_ELLIPSE_TRANSFORM, ID_SOLID_FRAME, ID_DUPLICATE})
        EXPECT_TRUE(EvaluateCommand(doc, id).enabled) << id;
    EXPECT_FALSE(StartToolOperation(doc, *FindTool("negative")));
    // Commands that read the picture refuse while it changes.
    doc.OnDuplicate();
    EXPECT_TRUE(m_host.m_documents.empty());
    EXPECT_FALSE(doc.DoSave("", true));
    EXPECT_EQ(m_host.m_messages.size(), 2u);
    WaitUntilIdle(doc);
    EXPECT_TRUE(EvaluateCommand(doc, ID_EDIT_UNDO).enabled);
    EXPECT_EQ(doc.History().Level(), 2);
}

TEST_F(RunnerTest, ClosingDuringAMedianStopsItAndWaitsForBothThreads) {
    auto doc = std::make_unique<CPictureDocument>(m_app, m_host);
    doc->SetPicture(PhotoLikePicture(6000, 4000));
    const CPicture* picture = doc->GetPicture();
    ASSERT_TRUE(StartToolOperation(*doc, *FindTool("median")));
    // Close once the kit is inside the median.
    while (doc->IsBusy() && picture->GetProgress() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(doc->IsBusy());
    doc.reset();
    // Both threads are gone with the document, and a closing document sends no final messages.
    for (const auto& [message, value] : m_host.Posted()) EXPECT_NE(message, POSTED_FINISHED);
}

// A job of several steps sees each step raise the progress to 100; the job ends with its worker: the
// view hears of the end once, after the last step, and with the failure of a later step.
TEST_F(RunnerTest, AStepReachingAHundredDoesNotEndAJobOfSeveral) {
    CPictureDocument& doc = Document(SolidPicture(6, 4, {10, 20, 30, 0}));
    ASSERT_TRUE(doc.StartOperation([](CPicture& picture, std::string& error) {
        picture.SetProgress(100);
        std::this_thread::sleep_for(2 * COperationRunner::kPollInterval + COperationRunner::kFinalPause);
        error = "the second step failed";
        return false;
    }));
    const auto finishes = [this] {
        size_t count = 0;
        for (const auto& [message, value] : m_host.Posted()) count += message == POSTED_FINISHED ? 1 : 0;
        return count;
    };
    bool endedEarly = false;
    while (doc.IsBusy()) {
        endedEarly = endedEarly || finishes() != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    WaitForRefresh();
    EXPECT_FALSE(endedEarly);
    EXPECT_EQ(finishes(), 1u);
    EXPECT_EQ(doc.TakeOperationFailure(), "the second step failed");
    EXPECT_EQ(doc.History().Level(), 0);
}
