#pragma once
// Where undo steps live: a recorded picture is kept whole, packed losslessly in memory, or packed in a
// temporary file. One CUndoMemory serves every document, so that the budget counts them all; beyond
// it the oldest steps go to disk.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kit/picture.h"

class CUndoMemory;

// One recorded picture. Steps are made, packed, spilled and taken back under their memory's lock.
class CUndoStep {
public:
    CUndoStep(CUndoMemory& memory, std::unique_ptr<CPicture> picture);
    ~CUndoStep();
    CUndoStep(const CUndoStep&) = delete;
    CUndoStep& operator=(const CUndoStep&) = delete;

    // The picture back, whole; the step is empty afterwards. A step kept whole hands back the very
    // object it was given. nullptr, with error set, when its file can no longer be read.
    std::unique_ptr<CPicture> Take(std::string& error);
    // Packs the planes; a step already packed stays as it is.
    void Pack();
    bool IsWhole() const;
    bool IsOnDisk() const;

private:
    friend class CUndoMemory;
    // Caller holds the memory's lock.
    void PackLocked();
    bool SpillLocked();
    size_t BytesInMemory() const;

    CUndoMemory& m_memory;
    uint64_t m_sequence;
    // Whole: the picture with its planes. Packed: the picture without planes, the planes in m_packed
    // or, once spilled, at m_file_offset in the memory's file.
    std::unique_ptr<CPicture> m_picture;
    bool m_packed_planes = false;
    std::vector<uint8_t> m_packed;
    std::array<uint64_t, 3> m_plane_sizes{};
    std::array<uint64_t, 3> m_packed_sizes{};
    int64_t m_file_offset = -1;
};

class CUndoMemory {
public:
    // budget: bytes the steps may hold in memory, read each time it is enforced.
    explicit CUndoMemory(std::function<uint64_t()> budget);
    ~CUndoMemory();
    CUndoMemory(const CUndoMemory&) = delete;
    CUndoMemory& operator=(const CUndoMemory&) = delete;

    // Moves the oldest steps to disk until the others fit the budget. A step that cannot be written
    // stays in memory.
    void Enforce();
    // What the steps hold in memory and on disk, in bytes.
    uint64_t BytesInMemory() const;
    uint64_t BytesOnDisk() const;

private:
    friend class CUndoStep;
    void Register(CUndoStep* step);
    void Unregister(CUndoStep* step);
    bool OpenFile();
    // Writes bytes to the file; the offset, or -1 when it could not.
    int64_t WriteBlock(const std::vector<uint8_t>& bytes);
    bool ReadBlock(int64_t offset, std::vector<uint8_t>& bytes);
    void FreeBlock(int64_t offset, uint64_t size);

    std::function<uint64_t()> m_budget;
    mutable std::recursive_mutex m_guard;
    struct SOrder {
        bool operator()(const CUndoStep* a, const CUndoStep* b) const { return a->m_sequence < b->m_sequence; }
    };
    std::set<CUndoStep*, SOrder> m_steps;
    uint64_t m_next_sequence = 0;
    int m_fd = -1;
    int64_t m_file_end = 0;
    uint64_t m_on_disk = 0;
};

// The budget in bytes from a number of megabytes taken from the settings; below 0 counts as 0.
uint64_t UndoBudgetBytes(int megabytes);
