/*
 * Keeps copies of pictures on disk so that a later session can recover them. Open comes first: it
 * makes a locked session folder and starts the worker, and before it Write and Remove do nothing.
 * Those two queue jobs under m_guard, and the worker carries them out one at a time with the guard
 * released. A held lock marks a session as alive, so ClaimOrphans takes just the folders it can
 * lock. Files it lists can go to Read, and then to Forget or SetAside.
 */
#include "document/recovery_store.h"
#include "kit/codecs/picture_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A copy is these eight bytes, title, path, type, quality, then the PNG data. Encode and Read must
// agree on that order.
constexpr char kMagic[8] = {'K', 'X', 'R', 'E', 'C', 'O', 'V', '1'};
constexpr const char* kExtension = ".kxr";
constexpr const char* kLockName = ".lock";
constexpr const char* kDamagedFolder = "damaged";
// The lowest priority: the copies are written with what the rest of the machine leaves.
constexpr int kWorkerNiceness = 19;
// The longest title or path a copy may name; anything longer is damage.
constexpr uint32_t kMaxText = 64 * 1024;

// The lowest byte goes first on every machine: 258 is stored as 2, 1, 0, 0, and CHeaderReader::U32
// puts it together the same way.
void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The length goes first, so the text needs no end mark and an empty one takes just four bytes.
void PutText(std::vector<uint8_t>& bytes, const std::string& text) {
    PutU32(bytes, static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Reads the header's fields in order; any read past the end marks the copy damaged.
class CHeaderReader {
public:
    // The reader keeps a reference, so the bytes must outlive it.
    explicit CHeaderReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Ok() const { return m_ok; }
    size_t Position() const { return m_position; }
    uint32_t U32() {
        if (!Has(4)) return 0;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t{m_bytes[m_position + size_t(i)]} << (8 * i);
        m_position += 4;
        return value;
    }
    std::string Text() {
        const uint32_t size = U32();
        // A failed U32 returns 0, but Has(0) still refuses because the failure sticks. The limit
        // is tested before any text is allocated.
        if (size > kMaxText || !Has(size)) {
            m_ok = false;
            return {};
        }
        std::string text(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position),
                         m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position + size));
        m_position += size;
        return text;
    }

private:
    // Once a read has failed, all later ones fail too, so Read can take every field and ask Ok
    // once. The subtraction cannot wrap: the position starts after the magic, which Read has
    // already checked, and moves only over bytes found here.
    bool Has(size_t size) {
        if (m_ok && m_bytes.size() - m_position >= size) return true;
        m_ok = false;
        return false;
    }
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = sizeof(kMagic);
    bool m_ok = true;
};

bool IsCopy(const fs::path& file) { return file.extension() == kExtension; }

// A folder that cannot be listed gives an empty iteration and so counts as having no copies.
bool HasCopies(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (IsCopy(entry.path())) return true;
    return false;
}

// A lock on the session folder's lock file: -1 when another editor holds it or it cannot be made.
int LockSession(const fs::path& session) {
    // The lock belongs to this open descriptor and ends when it is closed or the process dies, so
    // a crashed session gives up its folder by itself. Close-on-exec keeps a started program from
    // holding it on.
    const int fd = open((session / kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string CRecoveryStore::DefaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    fs::path base;
    // The base directory rules ignore a relative path.
    if (state && *state == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        // With HOME as /home/user the result is /home/user/.local/state/kestrix/recovery.
        base = fs::path(home && *home ? home : "/tmp") / ".local" / "state";
    }
    return (base / "kestrix" / "recovery").string();
}

CRecoveryStore::CRecoveryStore(std::string folder) : m_folder(std::move(folder)) {}

CRecoveryStore::~CRecoveryStore() {
    {
        std::lock_guard lock(m_guard);
        m_stopping = true;
        // Writes still waiting are dropped, but removals stay and are carried out before the
        // worker ends; otherwise copies of pictures already dealt with would turn up as orphans. A
        // write already under way is finished, since the join waits for it.
        std::erase_if(m_jobs, [](const SJob& job) { return job.picture != nullptr; });
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
    for (const int fd : m_claimed_locks) close(fd);
    if (m_lock_fd < 0) return;
    // Every picture was saved or given up: the session leaves nothing behind.
    std::error_code error;
    // The folder is removed while its lock is still held, so no other session can claim it
    // halfway. If copies remain, the folder stays, and closing the lock lets a later ClaimOrphans
    // find them.
    if (!HasCopies(m_session)) fs::remove_all(m_session, error);
    close(m_lock_fd);
}

bool CRecoveryStore::Open(std::string& error) {
    if (IsOpen()) return true;
    // Stores opened in one process within the same millisecond still get folders of their own.
    static std::atomic<int> opened{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const fs::path session =
        fs::path(m_folder) / ("session-" + std::to_string(getpid()) + "-" +
                              std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + "-" +
                              std::to_string(++opened));
    std::error_code made;
    fs::create_directories(session, made);
    if (made) {
        error = "Cannot make the recovery folder " + session.string() + ": " + made.message();
        return false;
    }
    // Only the owner may enter the folder, as the copies hold the user's pictures.
    fs::permissions(session, fs::perms::owner_all, made);
    m_lock_fd = LockSession(session);
    if (m_lock_fd < 0) {
        error = "Cannot lock the recovery folder " + session.string() + ": " + std::strerror(errno);
        return false;
    }
    m_session = session.string();
    // The worker starts last because it reads m_session through FileOf without taking the guard.
    m_worker = std::thread(&CRecoveryStore::Worker, this);
    return true;
}

std::string CRecoveryStore::NewName() { return "picture-" + std::to_string(++m_next_name); }

std::string CRecoveryStore::FileOf(const std::string& name) const {
    return (fs::path(m_session) / (name + kExtension)).string();
}

void CRecoveryStore::Write(const std::string& name, const std::string& title, const std::string& path,
                           std::unique_ptr<CPicture> picture) {
    if (!IsOpen() || !picture) return;
    {
        std::lock_guard lock(m_guard);
        // Only the newest job for a name matters, so a waiting one is replaced and copies do not
        // pile up when writes come faster than the worker encodes. A job already running is no
        // longer in the queue; it finishes first and the new one then overwrites its file.
        std::erase_if(m_jobs, [&name](const SJob& job) { return job.name == name; });
        m_jobs.push_back(SJob{name, title, path, std::move(picture)});
    }
    m_wake.notify_all();
}

void CRecoveryStore::Remove(const std::string& name) {
    if (!IsOpen()) return;
    {
        std::lock_guard lock(m_guard);
        std::erase_if(m_jobs, [&name](const SJob& job) { return job.name == name; });
        // A job without a picture means removal. It goes through the queue because deleting the
        // file here could be undone by a write of the same name still in progress.
        m_jobs.push_back(SJob{name, {}, {}, nullptr});
    }
    m_wake.notify_all();
}

void CRecoveryStore::Flush() {
    std::unique_lock lock(m_guard);
    // An empty queue is not enough: the worker takes a job out before doing it, and m_working
    // covers that time.
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_working; });
}

std::string CRecoveryStore::LastWriteError() const {
    std::lock_guard lock(m_guard);
    return m_last_error;
}

void CRecoveryStore::Worker() {
    // Encoding a large picture's copy takes seconds of both cores (the encoder's helper threads inherit
    // this niceness): it runs when the user's own work leaves the processor idle.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNiceness);
    std::unique_lock lock(m_guard);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Reached with no jobs only when stopping, so what is left in the queue is done before the
        // thread ends.
        if (m_jobs.empty()) return;
        SJob job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set under the same lock as the removal from the queue, so Flush cannot see an empty
        // queue and an idle worker in between.
        m_working = true;
        lock.unlock();
        if (job.picture) {
            WriteJob(job);
            // The picture is freed before the guard is taken again, so callers of Write do not
            // wait for that.
            job.picture.reset();
        } else {
            std::error_code error;
            fs::remove(FileOf(job.name), error);
        }
        lock.lock();
        m_working = false;
        m_idle.notify_all();
    }
}

void CRecoveryStore::WriteJob(SJob& job) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!Encode(job.title, job.path, *job.picture, bytes)) {
        error = job.picture->GetLastError();
    } else if (!WriteFileAtomically(
                   FileOf(job.name), [&bytes](CKitFile& file) { return file.WriteAll(bytes.data(), bytes.size()); },
                   error) &&
               error.empty()) {
        error = "Cannot write the recovery copy " + FileOf(job.name);
    }
    std::lock_guard lock(m_guard);
    // Each write replaces the result of the one before, so LastWriteError speaks of the latest
    // write only.
    m_last_error = error;
}

bool CRecoveryStore::Encode(const std::string& title, const std::string& path, CPicture& picture,
                            std::vector<uint8_t>& bytes) {
    // Type and quality are read before the encoding and stored beside it, since PNG data does not
    // tell which format the picture came from.
    const int type = picture.GetType();
    const uint8_t quality = picture.GetJpegQuality();
    std::vector<uint8_t> png;
    if (!EncodePicture(picture, png, FORMAT_PNG)) return false;
    bytes.assign(std::begin(kMagic), std::end(kMagic));
    PutText(bytes, title);
    PutText(bytes, path);
    PutU32(bytes, static_cast<uint32_t>(type));
    PutU32(bytes, quality);
    bytes.insert(bytes.end(), png.begin(), png.end());
    return true;
}

bool CRecoveryStore::Read(const std::string& file, SRecoveredPicture& recovered, std::string& error) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        error = "cannot be opened: " + std::string(std::strerror(errno));
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(kMagic) || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin())) {
        error = "is not a recovery copy";
        return false;
    }
    CHeaderReader header(bytes);
    // Everything is read into a local and moved out at the end, so a failure leaves the caller's
    // recovered as it was.
    SRecoveredPicture read;
    read.title = header.Text();
    read.path = header.Text();
    const auto type = static_cast<int>(header.U32());
    const uint32_t quality = header.U32();
    if (!header.Ok()) {
        error = "is cut short";
        return false;
    }
    read.picture = std::make_unique<CPicture>();
    // For the title "cat" and an empty path the header takes 8 + 4 + 3 + 4 + 4 + 4 = 27 bytes, and
    // the PNG data starts at offset 27.
    DecodePicture(*read.picture, bytes.data() + header.Position(), bytes.size() - header.Position(), FORMAT_PNG);
    if (!read.picture->IsValid()) {
        error = std::string("holds no readable picture (") + read.picture->GetLastError() + ")";
        return false;
    }
    // Set after decoding, so that the picture has its stored type again and not that of the PNG
    // copy.
    read.picture->SetType(type);
    read.picture->SetJpegQuality(static_cast<uint8_t>(quality));
    recovered = std::move(read);
    return true;
}

std::vector<std::string> CRecoveryStore::ClaimOrphans() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
        if (!entry.is_directory() || entry.path().filename() == kDamagedFolder || entry.path() == m_session) continue;
        const int fd = LockSession(entry.path());
        // The lock is held elsewhere: by a running session, or by this store from an earlier call,
        // so copies already claimed are not listed twice.
        if (fd < 0) continue;
        if (!HasCopies(entry.path())) {
            close(fd);
            fs::remove_all(entry.path(), error);
            continue;
        }
        // The lock is kept until the destructor, so no other editor offers the same copies
        // meanwhile.
        m_claimed_locks.push_back(fd);
        for (const auto& copy : fs::directory_iterator(entry.path(), error))
            if (copy.is_regular_file() && IsCopy(copy.path())) files.push_back(copy.path().string());
    }
    // Folders are listed in no fixed order. The sort is by text, so picture-10 comes before
    // picture-2.
    std::sort(files.begin(), files.end());
    return files;
}

std::string CRecoveryStore::SetAside(const std::string& file) {
    const fs::path from(file);
    const fs::path folder = fs::path(m_folder) / kDamagedFolder;
    // Picture names repeat between sessions, so the session folder's name goes in front:
    // "session-7-5-1/picture-3.kxr" becomes "session-7-5-1-picture-3.kxr".
    const fs::path to = folder / (from.parent_path().filename().string() + "-" + from.filename().string());
    std::error_code error;
    fs::create_directories(folder, error);
    fs::rename(from, to, error);
    if (error) return {};
    // The copy has already moved, so this only clears the session folder if that was its last one.
    // After a failed move the copy stays where it was.
    Forget(file);
    return to.string();
}

void CRecoveryStore::Forget(const std::string& file) {
    const fs::path copy(file);
    std::error_code error;
    fs::remove(copy, error);
    // What else an ended session left (half-written temporary files, its lock) goes with its last copy.
    if (!HasCopies(copy.parent_path())) fs::remove_all(copy.parent_path(), error);
}
