#pragma once
// Runs one job on a document's picture on a worker thread, with a second thread that reports the
// picture's progress to the document's first view.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CPicture;

// What the worker does to the picture. On failure it says why in error (or leaves the picture's last
// error); the picture goes back to the undo step taken before, and that step is forgotten.
using OperationJob = std::function<bool(CPicture& picture, std::string& error)>;

// What the runner needs of the document it works for.
class COperationTarget {
public:
    virtual CPicture* GetPicture() = 0;
    // The undo step taken before the job, and forgotten when the job failed.
    virtual void SaveSnapshot() = 0;
    virtual void WithdrawSnapshot() = 0;
    // 0 before the job, 1 after it.
    virtual void MeasureTime(int stop) = 0;
    // Called on the watcher thread: they must only queue the news for the document's first view.
    virtual void PostProgress(int percent) = 0;
    virtual void PostOperationFinished() = 0;

protected:
    ~COperationTarget() = default;
};

class COperationRunner {
public:
    static constexpr std::chrono::milliseconds kPollInterval{333};
    static constexpr std::chrono::milliseconds kFinalPause{111};

    explicit COperationRunner(COperationTarget& doc) : m_doc(doc) {}
    ~COperationRunner() { Shutdown(); }
    COperationRunner(const COperationRunner&) = delete;
    COperationRunner& operator=(const COperationRunner&) = delete;

    // The document is busy from Start until the worker has finished.
    bool IsBusy() const { return m_op_thread.load(); }
    // False when the document has no picture or an operation is already running.
    bool Start(OperationJob job);
    // Asks a running operation to stop and waits for both threads. The document is closing.
    void Shutdown();
    // Why the last operation failed, once; empty when it worked or was cancelled.
    std::string TakeFailure();

private:
    void OperationThread();
    void ProgressWatcher();
    // The picture's progress while the worker runs, 100 once it has finished with the picture.
    long ReadProgress();
    // Sleeps for duration; false, at once, when the document is closing.
    bool Pause(std::chrono::milliseconds duration);
    // Sleeps for duration or until the worker has finished; false when the document is closing.
    bool WaitForWorker(std::chrono::milliseconds duration);
    void JoinThreads();

    COperationTarget& m_doc;
    OperationJob m_op_job;

    std::atomic<bool> m_op_thread{false};
    std::atomic<bool> m_closing{false};
    // Guards the watcher's reads of the picture against the worker handing the picture back,
    // and wakes the watcher when the document closes.
    std::mutex m_picture_guard;
    std::condition_variable m_wake;
    bool m_worker_done = true;
    std::string m_failure;

    std::thread m_worker;
    std::thread m_watcher;
};
