#include "kit/kit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

size_t CMemoryFile::Read(void* buffer, size_t size) {
    if (m_position >= Size()) return 0;
    const size_t n = std::min(size, static_cast<size_t>(Size() - m_position));
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += static_cast<int64_t>(n);
    return n;
}

size_t CMemoryFile::Write(const void* buffer, size_t size) {
    const size_t end = static_cast<size_t>(m_position) + size;
    if (end > m_data.size()) m_data.resize(end);
    if (size > 0) std::memcpy(m_data.data() + m_position, buffer, size);
    m_position = static_cast<int64_t>(end);
    return size;
}

bool CMemoryFile::Seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == SEEK_CUR) base = m_position;
    else if (origin == SEEK_END) base = Size();
    const int64_t target = base + offset;
    if (target < 0) return false;
    m_position = target;
    return true;
}

CDiskFile::~CDiskFile() { Close(); }

bool CDiskFile::Open(const std::string& path, const char* mode) {
    Close();
    m_file = std::fopen(path.c_str(), mode);
    return m_file != nullptr;
}

bool CDiskFile::Adopt(int descriptor, const char* mode) {
    Close();
    m_file = fdopen(descriptor, mode);
    return m_file != nullptr;
}

bool CDiskFile::Close() {
    if (!m_file) return true;
    const bool ok = std::fclose(m_file) == 0;
    if (!ok) Failed();
    m_file = nullptr;
    return ok;
}

void CDiskFile::Failed() {
    if (m_error == 0) m_error = errno != 0 ? errno : EIO;
}

size_t CDiskFile::Read(void* buffer, size_t size) {
    if (!m_file) return 0;
    const size_t n = std::fread(buffer, 1, size, m_file);
    if (n < size && std::ferror(m_file)) Failed();
    return n;
}

size_t CDiskFile::Write(const void* buffer, size_t size) {
    if (!m_file) return 0;
    errno = 0;
    const size_t n = std::fwrite(buffer, 1, size, m_file);
    if (n < size) Failed();
    return n;
}

bool CDiskFile::Seek(int64_t offset, int origin) {
    if (!m_file) return false;
    errno = 0;
    if (fseeko(m_file, static_cast<off_t>(offset), origin) == 0) return true;
    // A seek writes out what is buffered; that may be what failed.
    if (std::ferror(m_file)) Failed();
    return false;
}

int64_t CDiskFile::Tell() const { return m_file ? static_cast<int64_t>(ftello(m_file)) : 0; }

int64_t CDiskFile::Size() const {
    if (!m_file) return 0;
    const off_t here = ftello(m_file);
    fseeko(m_file, 0, SEEK_END);
    const off_t end = ftello(m_file);
    fseeko(m_file, here, SEEK_SET);
    return static_cast<int64_t>(end);
}

bool CDiskFile::Flush() {
    if (!m_file) return false;
    errno = 0;
    if (std::fflush(m_file) == 0) return true;
    Failed();
    return false;
}

bool CDiskFile::Sync() {
    if (!Flush()) return false;
    if (fsync(fileno(m_file)) == 0) return true;
    Failed();
    return false;
}

namespace {

const char* NotARegularFile(const struct stat& facts) {
    if (S_ISDIR(facts.st_mode)) return "it is a folder";
    return S_ISREG(facts.st_mode) ? nullptr : "it is not a regular file";
}

}  // namespace

bool OpenForReading(const std::string& path, CDiskFile& file, std::string& error) {
    // A device is not even opened (opening some has effects); a FIFO that turns up in between is
    // opened without waiting for a writer.
    struct stat facts {};
    const char* problem = stat(path.c_str(), &facts) == 0 ? NotARegularFile(facts) : nullptr;
    const int fd = problem ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (!problem && fd < 0) problem = std::strerror(errno);
    if (!problem && fstat(fd, &facts) != 0) problem = std::strerror(errno);
    if (!problem) problem = NotARegularFile(facts);
    if (!problem && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) problem = std::strerror(errno);
    if (!problem && !file.Adopt(fd, "rb")) problem = std::strerror(errno);
    if (problem) {
        error = "Cannot open " + path + ": " + problem;
        if (fd >= 0) close(fd);
        return false;
    }
    return true;
}

namespace {

// What a name to be written leads to.
struct STarget {
    enum class Kind { New, Regular, Folder, NullDevice, StandardOutput, NotRegular };
    Kind kind = Kind::New;
    std::string path;      // the file itself: symbolic links followed
    struct stat facts {};  // of an existing file
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A symbolic link that leads nowhere: the name it leads to, made when written, as the shell does.
bool FollowDanglingLinks(const std::string& path, std::string& target, std::string& why) {
    namespace fs = std::filesystem;
    constexpr int kMaxLinks = 40;
    fs::path current(path);
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat facts {};
        if (lstat(current.c_str(), &facts) != 0) {
            if (errno != ENOENT) {
                why = std::strerror(errno);
                return false;
            }
            target = current.string();
            return true;
        }
        if (!S_ISLNK(facts.st_mode)) {
            target = current.string();
            return true;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    why = std::strerror(ELOOP);
    return false;
}

bool FindTarget(const std::string& path, STarget& target, std::string& why) {
    struct stat facts {};
    if (stat(path.c_str(), &facts) != 0) {
        if (errno != ENOENT) {
            why = std::strerror(errno);
            return false;
        }
        target.kind = STarget::Kind::New;
        return FollowDanglingLinks(path, target.path, why);
    }
    target.facts = facts;
    struct stat output {};
    const dev_t nullDevice = makedev(1, 3);
    if (S_ISDIR(facts.st_mode)) target.kind = STarget::Kind::Folder;
    else if (fstat(STDOUT_FILENO, &output) == 0 && SameFile(facts, output)) target.kind = STarget::Kind::StandardOutput;
    else if (S_ISCHR(facts.st_mode) && facts.st_rdev == nullDevice) target.kind = STarget::Kind::NullDevice;
    else if (!S_ISREG(facts.st_mode)) target.kind = STarget::Kind::NotRegular;
    else {
        target.kind = STarget::Kind::Regular;
        char* resolved = realpath(path.c_str(), nullptr);
        if (!resolved) {
            why = std::strerror(errno);
            return false;
        }
        target.path = resolved;
        std::free(resolved);
    }
    return true;
}

// As the shell's ">" sees it, and also for root, which the permissions do not stop: a file without
// any write permission is not to be written.
bool IsReadOnly(const STarget& target, std::string& why) {
    if ((target.facts.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)) {
        why = "it is read-only";
        return true;
    }
    return false;
}

// Runs write into memory and hands the bytes to the descriptor; the null device takes nothing.
bool WriteStream(int descriptor, const std::function<bool(CKitFile& file)>& write, std::string& why) {
    CMemoryFile memory;
    if (!write(memory)) return false;
    if (descriptor < 0) return true;
    const std::vector<uint8_t>& data = memory.Data();
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(descriptor, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The replaced file's owner, group and mode, as far as the process may set them; a new file is
// readable by all and writable by its owner.
void TakeOwnerAndMode(int fd, const STarget& target) {
    if (target.kind != STarget::Kind::Regular) {
        fchmod(fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
        return;
    }
    const struct stat& facts = target.facts;
    if (facts.st_uid != geteuid() || facts.st_gid != getegid()) {
        // Where neither may change, the file becomes the process's.
        [[maybe_unused]] const bool kept =
            fchown(fd, facts.st_uid, facts.st_gid) == 0 || fchown(fd, static_cast<uid_t>(-1), facts.st_gid) == 0;
    }
    // After fchown, which clears the set-id bits.
    fchmod(fd, facts.st_mode & 07777);
}

// A renamed entry is only as safe as the folder that holds it. Some file systems cannot sync a
// folder; the file is in place by then, so that is no reason to report a failure.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Copies the complete new data over a file that has other names. The room is reserved first, so a
// full disk refuses before a byte of the file changes.
bool CopyInPlace(int from, const STarget& target, std::string& why) {
    const int to = open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat facts {};
    if (to < 0 || fstat(to, &facts) != 0 || !SameFile(facts, target.facts)) {
        why = to < 0 ? std::strerror(errno) : "it was replaced meanwhile";
        if (to >= 0) close(to);
        return false;
    }
    auto failed = [&](int error) {
        why = std::strerror(error);
        close(to);
        return false;
    };
    struct stat source {};
    if (fstat(from, &source) != 0) return failed(errno);
    const off_t size = source.st_size;
    if (size > 0 && fallocate(to, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return failed(errno);
    std::vector<char> buffer(size_t{1} << 20);
    for (off_t done = 0; done < size;) {
        const ssize_t got = pread(from, buffer.data(), buffer.size(), done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return failed(got < 0 ? errno : EIO);
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = pwrite(to, buffer.data() + put, static_cast<size_t>(got - put), done + put);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return failed(n < 0 ? errno : EIO);
            put += n;
        }
        done += got;
    }
    if (ftruncate(to, size) != 0 || fsync(to) != 0) return failed(errno);
    if (close(to) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}
// Named temporary files that SIGINT and SIGTERM remove before the program ends. Fixed slots,
// because the handler may only touch memory that is there already.
constexpr size_t kPendingSlots = 64;
enum : int { kSlotFree, kSlotFilling, kSlotArmed };
struct SPendingFile {
    std::atomic<int> state{kSlotFree};
    char path[PATH_MAX] = {};
};
SPendingFile g_pending[kPendingSlots];

extern "C" void RemovePendingFiles(int signal) {
    for (SPendingFile& pending : g_pending)
        if (pending.state.load(std::memory_order_acquire) == kSlotArmed) unlink(pending.path);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installed once, and only where nobody else handles the signal.
void RemoveOnInterrupt() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (int signal : {SIGINT, SIGTERM}) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction removal {};
            removal.sa_handler = RemovePendingFiles;
            sigemptyset(&removal.sa_mask);
            sigaction(signal, &removal, nullptr);
        }
    });
}

// Keeps a named temporary file on the list for SIGINT and SIGTERM until it is renamed or removed.
class CPendingFile {
public:
    CPendingFile() = default;
    ~CPendingFile() {
        if (m_slot) m_slot->state.store(kSlotFree, std::memory_order_release);
    }
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;

    void Arm(const std::string& path) {
        if (m_slot || path.size() >= PATH_MAX) return;
        RemoveOnInterrupt();
        for (SPendingFile& pending : g_pending) {
            int expected = kSlotFree;
            if (!pending.state.compare_exchange_strong(expected, kSlotFilling, std::memory_order_acquire)) continue;
            std::memcpy(pending.path, path.c_str(), path.size() + 1);
            pending.state.store(kSlotArmed, std::memory_order_release);
            m_slot = &pending;
            return;
        }
    }

private:
    SPendingFile* m_slot = nullptr;
};

std::string TemporaryPattern(const std::filesystem::path& folder, const std::filesystem::path& target) {
    return (folder / ("." + target.filename().string() + ".XXXXXX")).string();
}

// Gives an unnamed file (O_TMPFILE) a free temporary name beside the target.
bool LinkUnnamed(const std::string& descriptor, const std::filesystem::path& folder,
                 const std::filesystem::path& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryPattern(folder, target);
        // mkstemp finds a free name; its placeholder goes so that linkat can take the name, which
        // fails rather than replace a file made meanwhile.
        const int made = mkstemp(name.data());
        if (made < 0) return false;
        close(made);
        unlink(name.c_str());
        if (linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::function<bool(CKitFile& file)>& write,
                         std::string& error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) {
        error = "Cannot write " + path + ": " + why;
        return false;
    };
    if (!fs::path(path).has_filename()) return fail("it is a folder");
    STarget where;
    std::string why;
    if (!FindTarget(path, where, why)) return fail(why);
    switch (where.kind) {
    case STarget::Kind::Folder: return fail("it is a folder");
    case STarget::Kind::NotRegular: return fail("it is not a regular file");
    case STarget::Kind::NullDevice:
    case STarget::Kind::StandardOutput:
        if (WriteStream(where.kind == STarget::Kind::NullDevice ? -1 : STDOUT_FILENO, write, why)) return true;
        return why.empty() ? false : fail(why);
    case STarget::Kind::Regular:
        if (IsReadOnly(where, why)) return fail(why);
        break;
    case STarget::Kind::New: break;
    }
    const fs::path target(where.path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const bool inPlace = where.kind == STarget::Kind::Regular && where.facts.st_nlink > 1;
    // An unnamed file leaves nothing behind whatever happens to the program; file systems without
    // them get a named file that SIGINT and SIGTERM remove.
    std::string temporary;
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        temporary = TemporaryPattern(folder, target);
        fd = mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return fail(std::strerror(errno));
    }
    CPendingFile pending;
    if (!unnamed) pending.Arm(temporary);
    // The stream opens the file anew through its descriptor's name, which works for unnamed files too.
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
    CDiskFile file;
    if (!file.Open(descriptor, "r+b")) {
        const int openError = errno;
        close(fd);
        if (!unnamed) unlink(temporary.c_str());
        return fail(std::strerror(openError));
    }
    bool ok = write(file);
    // The system's reason, and the output's name, say more than the encoder's own text.
    if (!ok && file.Error() != 0) fail(std::strerror(file.Error()));
    if (ok && !file.Sync()) ok = fail(std::strerror(file.Error()));
    if (ok && inPlace) ok = CopyInPlace(fd, where, why) || fail(why);
    if (ok && !inPlace) {
        TakeOwnerAndMode(fd, where);
        if (unnamed) {
            if (LinkUnnamed(descriptor, folder, target, temporary)) pending.Arm(temporary);
            else ok = fail(std::strerror(errno));
        }
    }
    close(fd);
    if (!file.Close() && ok) ok = fail(std::strerror(file.Error()));
    std::error_code ec;
    if (ok && !inPlace) {
        fs::rename(temporary, target, ec);
        if (ec) ok = fail(ec.message());
        else SyncFolder(folder);
    }
    if ((!ok || inPlace) && !temporary.empty()) fs::remove(temporary, ec);
    return ok;
}
