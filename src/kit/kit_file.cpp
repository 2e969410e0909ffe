#include "kit/kit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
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

bool CDiskFile::Close() {
    if (!m_file) return true;
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

size_t CDiskFile::Read(void* buffer, size_t size) { return m_file ? std::fread(buffer, 1, size, m_file) : 0; }

size_t CDiskFile::Write(const void* buffer, size_t size) { return m_file ? std::fwrite(buffer, 1, size, m_file) : 0; }

bool CDiskFile::Seek(int64_t offset, int origin) {
    return m_file && fseeko(m_file, static_cast<off_t>(offset), origin) == 0;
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

bool CDiskFile::Flush() { return m_file && std::fflush(m_file) == 0; }

bool CDiskFile::Sync() { return Flush() && fsync(fileno(m_file)) == 0; }

bool OpenForReading(const std::string& path, CDiskFile& file, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "Cannot open " + path + ": it is a folder";
        return false;
    }
    if (!file.Open(path, "rb")) {
        error = "Cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

void TakePermissions(const std::string& temporary, const std::string& target) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(target, ec)) fs::permissions(temporary, fs::status(target, ec).permissions(), ec);
    else
        fs::permissions(temporary,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                        ec);
}

// A renamed entry is only as safe as the folder that holds it. Some file systems cannot sync a
// folder; the file is in place by then, so that is no reason to report a failure.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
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
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    auto fail = [&](const std::string& why) {
        error = "Cannot write " + path + ": " + why;
        return false;
    };
    std::error_code folderCheck;
    if (!target.has_filename() || fs::is_directory(target, folderCheck)) return fail("it is a folder");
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
    if (ok && !file.Sync()) ok = fail(std::strerror(errno));
    if (ok && unnamed) {
        if (LinkUnnamed(descriptor, folder, target, temporary)) pending.Arm(temporary);
        else ok = fail(std::strerror(errno));
    }
    close(fd);
    if (!file.Close() && ok) ok = fail(std::strerror(errno));
    std::error_code ec;
    if (ok) {
        TakePermissions(temporary, path);
        fs::rename(temporary, target, ec);
        if (ec) ok = fail(ec.message());
        else SyncFolder(folder);
    }
    if (!ok && !temporary.empty()) fs::remove(temporary, ec);
    return ok;
}
