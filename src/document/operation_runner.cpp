#include "document/operation_runner.h"

#include <algorithm>
#include <utility>

#include "kit/picture.h"

namespace {
constexpr const char* kUnexplainedFailure = "The operation could not be done on this picture.";
constexpr long kLastRunningPercent = 99;
}  // namespace

bool COperationRunner::Start(OperationJob job) {
    CPicture* picture = m_doc.GetPicture();
    if (!picture || IsBusy() || m_closing) return false;
    // The previous run's threads have ended or are about to.
    JoinThreads();
    m_op_job = std::move(job);
    // Cleared here rather than on the worker, so that a close that follows at once is never undone.
    picture->SetProgress(0);
    picture->RequestCancel(false);
    m_worker_done = false;
    m_op_thread = true;
    m_worker = std::thread(&COperationRunner::OperationThread, this);
    return true;
}

void COperationRunner::Shutdown() {
    {
        std::lock_guard lock(m_picture_guard);
        m_closing = true;
    }
    m_wake.notify_all();
    if (IsBusy())
        if (CPicture* picture = m_doc.GetPicture()) picture->RequestCancel(true);
    JoinThreads();
}

void COperationRunner::JoinThreads() {
    if (m_worker.joinable()) m_worker.join();
    if (m_watcher.joinable()) m_watcher.join();
}

void COperationRunner::OperationThread() {
    CPicture& picture = *m_doc.GetPicture();
    m_doc.SaveSnapshot();
    m_watcher = std::thread(&COperationRunner::ProgressWatcher, this);
    m_doc.MeasureTime(0);
    std::string error;
    const bool done = m_op_job(picture, error);
    m_doc.MeasureTime(1);
    {
        std::lock_guard lock(m_picture_guard);
        picture.SetProgress(100);
        if (!done) {
            // A cancelled operation is not a failure to report.
            if (!picture.IsCancelRequested()) {
                if (error.empty()) error = picture.GetLastError();
                m_failure = error.empty() ? kUnexplainedFailure : error;
            }
            // The picture as it was before, and no history step for a change that did not happen.
            m_doc.WithdrawSnapshot();
        }
        m_worker_done = true;
    }
    m_op_thread = false;
    m_wake.notify_all();
}

std::string COperationRunner::TakeFailure() {
    std::lock_guard lock(m_picture_guard);
    return std::exchange(m_failure, {});
}

long COperationRunner::ReadProgress() {
    std::lock_guard lock(m_picture_guard);
    // A job of several steps sees each step reach 100; only the worker's end finishes it.
    return m_worker_done ? 100 : std::min(m_doc.GetPicture()->GetProgress(), kLastRunningPercent);
}

void COperationRunner::ProgressWatcher() {
    for (;;) {
        const long progress = ReadProgress();
        if (progress >= 100) break;
        if (!WaitForWorker(kPollInterval)) break;
        m_doc.PostProgress(static_cast<int>(progress));
    }
    // A closing document has no views left to tell.
    if (m_closing) return;
    m_doc.PostProgress(100);
    if (Pause(kFinalPause)) m_doc.PostOperationFinished();
}

bool COperationRunner::WaitForWorker(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_picture_guard);
    m_wake.wait_for(lock, duration, [this] { return m_closing.load() || m_worker_done; });
    return !m_closing;
}

bool COperationRunner::Pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_picture_guard);
    return !m_wake.wait_for(lock, duration, [this] { return m_closing.load(); });
}
