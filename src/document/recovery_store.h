#pragma once
// Recovery copies of changed pictures, so that nothing is lost when the editor dies.
//
// Each running editor writes into a session folder of its own under the recovery folder, which it
// holds locked while it runs; a session folder whose lock is free belongs to an editor that has ended
// without removing its copies, and those are offered at the next start. Copies are written and
// removed in order on a thread of the store's own, each written atomically, so a copy being written
// when its picture is saved or closed is removed right after, and the interface never waits.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/picture.h"

// A picture read back from its recovery copy.
struct SRecoveredPicture {
    std::string title;
    // The file the picture belonged to; empty for an untitled picture.
    std::string path;
    std::unique_ptr<CPicture> picture;
};

class CRecoveryStore {
public:
    // $XDG_STATE_HOME/kestrix/recovery, with ~/.local/state in place of an unset or relative variable.
    static std::string DefaultFolder();

    explicit CRecoveryStore(std::string folder);
    // Copies still waiting are given up, removals done; a copy being written is finished first.
    ~CRecoveryStore();
    CRecoveryStore(const CRecoveryStore&) = delete;
    CRecoveryStore& operator=(const CRecoveryStore&) = delete;

    // Makes and locks this editor's session folder. False with error when it cannot be made: no copy
    // is written then.
    bool Open(std::string& error);
    bool IsOpen() const { return !m_session.empty(); }

    // A name for a new document's copy, unique within the session.
    std::string NewName();
    // Queues a copy of picture (which the store now owns) under name, replacing one still waiting.
    void Write(const std::string& name, const std::string& title, const std::string& path,
               std::unique_ptr<CPicture> picture);
    // Gives up a waiting copy and queues the deletion of the file, after a copy being written.
    void Remove(const std::string& name);
    // Waits until every queued copy is written and every queued removal done.
    void Flush();
    // The text of the last failed write; empty when none failed.
    std::string LastWriteError() const;

    // The copies of ended sessions, claimed (locked) for this editor.
    std::vector<std::string> ClaimOrphans();
    // Reads a copy. False with error when it is damaged.
    static bool Read(const std::string& file, SRecoveredPicture& recovered, std::string& error);
    // Moves a damaged copy into the folder "damaged" beside the sessions; returns its new path,
    // empty when it could not be moved (it then stays where it is).
    std::string SetAside(const std::string& file);
    // Deletes a claimed copy once it has been reopened or given up; an emptied session folder goes.
    void Forget(const std::string& file);

    // The bytes of a copy: a header with title, path, type and quality, then the picture as PNG.
    static bool Encode(const std::string& title, const std::string& path, CPicture& picture,
                       std::vector<uint8_t>& bytes);

private:
    struct SJob {
        std::string name;
        std::string title;
        std::string path;
        // None: the copy is to be removed.
        std::unique_ptr<CPicture> picture;
    };
    std::string FileOf(const std::string& name) const;
    void Worker();
    void WriteJob(SJob& job);

    std::string m_folder;
    std::string m_session;
    int m_lock_fd = -1;
    std::vector<int> m_claimed_locks;
    uint64_t m_next_name = 0;

    mutable std::mutex m_guard;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<SJob> m_jobs;
    bool m_working = false;
    std::string m_last_error;
    bool m_stopping = false;
    std::thread m_worker;
};
