#include "kit/kit_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

// A renamed entry is only as safe as the folder that holds it.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::function<bool(CKitFile& file)>& write,
                         std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "Cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    CDiskFile file;
    bool ok = file.Open(temporary, "w+b");
    if (!ok) error = "Cannot write " + path + ": " + std::strerror(errno);
    ok = ok && write(file);
    if (ok && !(file.Sync() && file.Close())) {
        error = "Cannot write " + path + ": " + std::strerror(errno);
        ok = false;
    }
    file.Close();
    std::error_code ec;
    if (ok) {
        TakePermissions(temporary, path);
        fs::rename(temporary, target, ec);
        if (ec) {
            error = "Cannot write " + path + ": " + ec.message();
            ok = false;
        } else {
            SyncFolder(folder);
        }
    }
    if (!ok) fs::remove(temporary, ec);
    return ok;
}
