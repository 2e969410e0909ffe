#include "kit/pixel_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/bands.h"

namespace {

// From this size on a buffer is mapped from the kernel; below it the heap is cheaper.
constexpr size_t kMappedFrom = size_t{1} << 20;
// The size of a transparent huge page on x86-64 and arm64.
constexpr size_t kHugePage = size_t{2} << 20;
// Large copies are split into pieces of this size, spread over the cores.
constexpr size_t kCopyPiece = size_t{256} << 10;

size_t RoundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

size_t PageSize() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// A mapping of at least size bytes starting on a huge-page boundary, so that the kernel can back
// all of it with huge pages. Returns the start and the length mapped there, or nullptr.
std::pair<uint8_t*, size_t> MapAligned(size_t size) {
    const size_t length = RoundUp(size, kHugePage);
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return {nullptr, 0};
    auto* start = static_cast<uint8_t*>(raw);
    auto* aligned = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(start), kHugePage));
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    uint8_t* end = start + length + kHugePage;
    if (end > aligned + length) munmap(aligned + length, static_cast<size_t>(end - (aligned + length)));
    // Only advice: where huge pages are off, normal pages serve as well.
    madvise(aligned, length, MADV_HUGEPAGE);
    return {aligned, length};
}

// Mappings given back while a CPixelBufferReuse lives, kept for the next buffers that their writers
// overwrite whole. A few at most, so that memory stays bounded.
class CMappingPool {
public:
    static CMappingPool& Get() {
        static CMappingPool pool;
        return pool;
    }
    void AddUser() {
        const std::lock_guard lock(m_mutex);
        ++m_users;
    }
    void RemoveUser() {
        std::vector<SMapping> dropped;
        {
            const std::lock_guard lock(m_mutex);
            if (--m_users == 0) dropped.swap(m_kept);
        }
        for (const SMapping& mapping : dropped) munmap(mapping.data, mapping.length);
    }
    // False when nobody asked for reuse or the pool is full: the caller unmaps it.
    bool Keep(uint8_t* data, size_t length) {
        const std::lock_guard lock(m_mutex);
        if (m_users == 0 || m_kept.size() >= kMaxKept) return false;
        m_kept.push_back({data, length});
        return true;
    }
    // A kept mapping of at least size bytes that does not waste more than half of itself.
    std::pair<uint8_t*, size_t> Take(size_t size) {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->length >= size && it->length / 2 <= size) {
                const SMapping mapping = *it;
                m_kept.erase(it);
                return {mapping.data, mapping.length};
            }
        return {nullptr, 0};
    }

private:
    struct SMapping {
        uint8_t* data;
        size_t length;
    };
    static constexpr size_t kMaxKept = 2;
    std::mutex m_mutex;
    int m_users = 0;
    std::vector<SMapping> m_kept;
};

}  // namespace

CPixelBuffer& CPixelBuffer::operator=(CPixelBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        Swap(other);
    }
    return *this;
}

bool CPixelBuffer::Allocate(size_t size, KFill fill) {
    Release();
    if (size == 0) return true;
    if (size >= kMappedFrom) {
        std::pair<uint8_t*, size_t> mapping{};
        if (fill == KFill::Overwritten) mapping = CMappingPool::Get().Take(size);
        const bool reused = mapping.first != nullptr;
        if (!reused) mapping = MapAligned(size);
        if (!mapping.first) return false;
        std::tie(m_data, m_mapped) = mapping;
        m_reads_as_zero = !reused;
    } else {
        m_data = static_cast<uint8_t*>(fill == KFill::Zeroed ? std::calloc(size, 1) : std::malloc(size));
        if (!m_data) return false;
        m_reads_as_zero = fill == KFill::Zeroed;
    }
    m_size = size;
    return true;
}

bool CPixelBuffer::CopyFrom(const CPixelBuffer& other) {
    if (this == &other) return true;
    if (!Allocate(other.m_size, KFill::Overwritten)) return false;
    const size_t pieces = (m_size + kCopyPiece - 1) / kCopyPiece;
    const auto count = static_cast<uint32_t>(pieces);
    RunBands(count, PlanRows(count), [&](uint32_t begin, uint32_t end) {
        const size_t from = size_t{begin} * kCopyPiece, to = std::min(m_size, size_t{end} * kCopyPiece);
        std::memcpy(m_data + from, other.m_data + from, to - from);
    });
    return true;
}

void CPixelBuffer::Truncate(size_t size) {
    if (size >= m_size) return;
    if (size == 0) {
        Release();
        return;
    }
    m_size = size;
    if (!m_mapped) return;
    const size_t kept = RoundUp(size, PageSize());
    if (kept < m_mapped) {
        munmap(m_data + kept, m_mapped - kept);
        m_mapped = kept;
    }
}

void CPixelBuffer::Release() {
    if (m_mapped) {
        if (!CMappingPool::Get().Keep(m_data, m_mapped)) munmap(m_data, m_mapped);
    } else {
        std::free(m_data);
    }
    m_data = nullptr;
    m_size = m_mapped = 0;
    m_reads_as_zero = false;
}

void CPixelBuffer::Swap(CPixelBuffer& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_mapped, other.m_mapped);
    std::swap(m_reads_as_zero, other.m_reads_as_zero);
}

CPixelBufferReuse::CPixelBufferReuse() { CMappingPool::Get().AddUser(); }

CPixelBufferReuse::~CPixelBufferReuse() { CMappingPool::Get().RemoveUser(); }
