#pragma once
// Runs one filter command of a document on a worker thread, with a second thread that reports the
// picture's progress to the document's first view.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CDemoDoc;

// The four parameters of a filter command; their meaning depends on the command.
using COpParams = std::array<int32_t, 4>;

class COperationRunner {
public:
    static constexpr std::chrono::milliseconds kPollInterval{333};
    static constexpr std::chrono::milliseconds kFinalPause{111};

    explicit COperationRunner(CDemoDoc& doc) : m_doc(doc) {}
    ~COperationRunner() { Shutdown(); }
    COperationRunner(const COperationRunner&) = delete;
    COperationRunner& operator=(const COperationRunner&) = delete;

    // The document is busy from Start until the worker has finished.
    bool IsBusy() const { return m_op_thread.load(); }
    // False when the document has no picture or an operation is already running.
    bool Start(int command, const COpParams& params);
    // Asks a running operation to stop and waits for both threads. The document is closing.
    void Shutdown();

private:
    void OperationThread();
    void ProgressWatcher();
    // The picture's progress while the worker runs, 100 once it has finished with the picture.
    long ReadProgress();
    // Sleeps for duration; false, at once, when the document is closing.
    bool Pause(std::chrono::milliseconds duration);
    void JoinThreads();

    CDemoDoc& m_doc;
    int m_op_command = 0;
    COpParams m_op_params{};

    std::atomic<bool> m_op_thread{false};
    std::atomic<bool> m_closing{false};
    // Guards the watcher's reads of the picture against the worker handing the picture back,
    // and wakes the watcher when the document closes.
    std::mutex m_picture_guard;
    std::condition_variable m_wake;
    bool m_worker_done = true;

    std::thread m_worker;
    std::thread m_watcher;
};
