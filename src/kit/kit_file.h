#pragma once
// Byte streams the codecs read from and write to: a file on disk or a block of memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CKitFile {
public:
    virtual ~CKitFile() = default;
    // Reads up to size bytes; returns how many were read.
    virtual size_t Read(void* buffer, size_t size) = 0;
    // Writes size bytes; returns how many were written.
    virtual size_t Write(const void* buffer, size_t size) = 0;
    // origin: SEEK_SET, SEEK_CUR or SEEK_END. Returns false when the position is invalid.
    virtual bool Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() const = 0;
    virtual int64_t Size() const = 0;
    virtual bool Flush() { return true; }

    bool Eof() const { return Tell() >= Size(); }
    // Reads exactly size bytes or fails.
    bool ReadExact(void* buffer, size_t size) { return Read(buffer, size) == size; }
    bool WriteAll(const void* buffer, size_t size) { return Write(buffer, size) == size; }
};

// A growable block of memory with a position.
class CMemoryFile final : public CKitFile {
public:
    CMemoryFile() = default;
    // Reads from a copy of the given bytes.
    CMemoryFile(const uint8_t* data, size_t size) : m_data(data, data + size) {}
    explicit CMemoryFile(std::vector<uint8_t> data) : m_data(std::move(data)) {}

    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() const override { return m_position; }
    int64_t Size() const override { return static_cast<int64_t>(m_data.size()); }

    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t> TakeData() {
        m_position = 0;
        return std::move(m_data);
    }

private:
    std::vector<uint8_t> m_data;
    int64_t m_position = 0;
};

// A file on disk, opened with a C stdio mode ("rb", "wb", "w+b").
class CDiskFile final : public CKitFile {
public:
    CDiskFile() = default;
    ~CDiskFile() override;
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    bool Open(const std::string& path, const char* mode);
    // Takes an open descriptor, which Close closes.
    bool Adopt(int descriptor, const char* mode);
    bool Close();  // false when flushing or closing failed
    // Flushes and has the system put what was written on the disk; false when it could not.
    bool Sync();
    bool IsOpen() const { return m_file != nullptr; }

    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void* buffer, size_t size) override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() const override;
    int64_t Size() const override;
    bool Flush() override;
    // The system's error number of the first read or write that failed, 0 while none has.
    int Error() const { return m_error; }

private:
    void Failed();

    std::FILE* m_file = nullptr;
    int m_error = 0;
};

// Opens a regular file to read; anything else (a folder, a FIFO, a device) or a file that cannot be
// opened fails with error saying so, without waiting for a writer.
bool OpenForReading(const std::string& path, CDiskFile& file, std::string& error);

// The one way the program writes a file. A name that is a symbolic link writes the file it leads
// to. A regular file is replaced through a temporary file in its folder, put on the disk and renamed
// into place only when write succeeded, so that a failed write or a crash leaves it as it was; it
// keeps its owner, group and mode where the process may set them (a new file gets read and write for
// the owner, read for everyone else). A file with other hard links is written in place, once the new
// data is complete on the disk and the room for it is reserved, so that every name sees the new data.
// Refused: a read-only file, a folder, and anything else that is not a regular file, except the null
// device and the process's own standard output, which take the data as a stream. On failure error
// says why, or stays empty when write itself failed for a reason of its own.
bool WriteFileAtomically(const std::string& path, const std::function<bool(CKitFile& file)>& write, std::string& error);
