/*
 * Packs recorded pictures losslessly and moves them to one temporary file when memory runs short.
 * A step registers with its memory when made and is numbered in that order, so enforcing the
 * budget meets the oldest first, packs it if need be and appends it to the file. Taking a step
 * runs the path backwards: read, decompress, undo the row differences, put the planes back. Steps
 * and file bookkeeping share one recursive lock, because calls made under it lock it again. The
 * memory must outlive its steps, whose destructors call back into it.
 */
#include "document/undo_memory.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

namespace {

// The fastest level: a step is packed while the user waits for the change.
constexpr int kPackLevel = 1;
constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// Neighbouring pixels of a photo differ little: storing each byte as the difference from the same
// channel of the pixel to its left lets the codec find far more repeats. Palette indices are left as
// they are.
void DeltaRows(std::span<uint8_t> pixels, size_t rowBytes, size_t pixelBytes) {
    // With a pixelBytes of 0 the inner loop's unsigned i >= pixelBytes would always hold and run
    // out of the row.
    if (pixelBytes == 0 || rowBytes == 0) return;
    // Right to left, so that the neighbour subtracted still has its original value. The row 10 20
    // 30 12 21 29 becomes 10 20 30 2 1 255, the last byte wrapping modulo 256.
    for (size_t row = 0; row + rowBytes <= pixels.size(); row += rowBytes)
        for (size_t i = rowBytes - 1; i >= pixelBytes; --i) pixels[row + i] -= pixels[row + i - pixelBytes];
}

// Left to right, since each byte needs its left neighbour already restored: 255 + 30 wraps back to
// 29.
void UndeltaRows(std::span<uint8_t> pixels, size_t rowBytes, size_t pixelBytes) {
    if (pixelBytes == 0 || rowBytes == 0) return;
    for (size_t row = 0; row + rowBytes <= pixels.size(); row += rowBytes)
        for (size_t i = pixelBytes; i < rowBytes; ++i) pixels[row + i] += pixels[row + i - pixelBytes];
}

// False when the file keeps its size; the room is then only taken until the program ends.
bool ResizeFile(int fd, int64_t size) { return ftruncate(fd, static_cast<off_t>(size)) == 0; }

// Asked while the planes are out of the picture, both when packing and when taking, so that both
// use the same distance; 0 turns the differences off.
size_t PixelBytesForDelta(const CPicture& picture) { return picture.GetBpp() == 24 ? 3 : 0; }

std::span<uint8_t> BytesOf(CPixelBuffer& buffer) { return {buffer.Data(), buffer.Size()}; }

}  // namespace

// A negative number cast to unsigned would become a huge budget, so it is caught before the cast.
uint64_t UndoBudgetBytes(int megabytes) { return megabytes > 0 ? uint64_t(megabytes) * kMegabyte : 0; }

// ---- CUndoStep

CUndoStep::CUndoStep(CUndoMemory& memory, std::unique_ptr<CPicture> picture)
    : m_memory(memory), m_picture(std::move(picture)) {
    m_memory.Register(this);
}

CUndoStep::~CUndoStep() { m_memory.Unregister(this); }

// An emptied step counts as not whole.
bool CUndoStep::IsWhole() const {
    std::lock_guard lock(m_memory.m_guard);
    return m_picture && !m_packed_planes;
}

bool CUndoStep::IsOnDisk() const {
    std::lock_guard lock(m_memory.m_guard);
    return m_file_offset >= 0;
}

// Alpha and selection add a byte per pixel each, 800,000 for 1000 × 800. A spilled step counts 0,
// its packed bytes having been released.
size_t CUndoStep::BytesInMemory() const {
    if (!m_picture) return 0;
    if (!m_packed_planes)
        return m_picture->GetImageSize() +
               (m_picture->AlphaIsValid() ? size_t{m_picture->GetWidth()} * m_picture->GetHeight() : 0) +
               (m_picture->SelectionIsValid() ? size_t{m_picture->GetWidth()} * m_picture->GetHeight() : 0);
    return m_packed.size();
}

void CUndoStep::Pack() {
    std::lock_guard lock(m_memory.m_guard);
    PackLocked();
}

void CUndoStep::PackLocked() {
    if (!m_picture || m_packed_planes) return;
    // From here the picture has no planes: each way out must either keep the packed bytes or put
    // the planes back.
    CPicture::SPlanes planes = m_picture->TakePlanes();
    const size_t pixelBytes = PixelBytesForDelta(*m_picture);
    // This overwrites the pixels themselves, which is why a failed pack has to reverse it.
    DeltaRows(BytesOf(planes.pixels), m_picture->GetRowStride(), pixelBytes);
    const std::array<std::span<const uint8_t>, 3> sources = {BytesOf(planes.pixels), planes.alpha, planes.selection};
    std::vector<uint8_t> packed;
    bool packedAll = true;
    try {
        // The sum of the worst cases lets the three planes follow one another in one buffer even
        // when nothing compresses.
        size_t bound = 0;
        for (const auto plane : sources) bound += ZSTD_compressBound(plane.size());
        packed.resize(bound);
        size_t used = 0;
        for (size_t i = 0; i < sources.size() && packedAll; ++i) {
            const std::span<const uint8_t> plane = sources[i];
            size_t size = 0;
            // An absent plane is recorded with size 0 in both arrays, and taking the step skips
            // it.
            if (!plane.empty()) {
                size =
                    ZSTD_compress(packed.data() + used, packed.size() - used, plane.data(), plane.size(), kPackLevel);
                packedAll = !ZSTD_isError(size);
            }
            m_plane_sizes[i] = plane.size();
            m_packed_sizes[i] = size;
            used += size;
        }
        packed.resize(used);
        // The buffer was sized for the worst case; the spare capacity would stay allocated without
        // being counted in the budget.
        packed.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        packedAll = false;
    }
    if (!packedAll) {
        // No room to pack: the step stays whole.
        UndeltaRows(BytesOf(planes.pixels), m_picture->GetRowStride(), pixelBytes);
        m_picture->RestorePlanes(std::move(planes));
        return;
    }
    m_packed = std::move(packed);
    m_packed_planes = true;
}

bool CUndoStep::SpillLocked() {
    if (!m_picture || m_file_offset >= 0) return false;
    PackLocked();
    if (!m_packed_planes) return false;
    // If the write fails, the step stays packed in memory and can still be taken.
    const int64_t offset = m_memory.WriteBlock(m_packed);
    if (offset < 0) return false;
    m_file_offset = offset;
    m_memory.m_on_disk += m_packed.size();
    // Swapping with an empty vector releases the memory, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(m_packed);
    return true;
}

std::unique_ptr<CPicture> CUndoStep::Take(std::string& error) {
    std::lock_guard lock(m_memory.m_guard);
    // An empty step also ends here, giving nullptr with error left untouched.
    if (!m_picture || !m_packed_planes) return std::move(m_picture);
    uint64_t total = 0;
    for (const uint64_t size : m_packed_sizes) total += size;
    std::vector<uint8_t> packed;
    if (m_file_offset >= 0) {
        packed.resize(total);
        if (!m_memory.ReadBlock(m_file_offset, packed)) {
            error =
                std::string("The undo step could not be read back from its temporary file: ") + std::strerror(errno);
            return nullptr;
        }
    } else {
        // Moved out for decoding; the failure exits below move it back, so the step is still
        // packed and can be tried again.
        packed = std::move(m_packed);
    }
    CPicture::SPlanes planes;
    if (m_plane_sizes[0] > 0 && !planes.pixels.Allocate(m_plane_sizes[0], KFill::Overwritten)) {
        if (m_file_offset < 0) m_packed = std::move(packed);
        error = "There is not enough memory to restore the undo step.";
        return nullptr;
    }
    planes.alpha.resize(m_plane_sizes[1]);
    planes.selection.resize(m_plane_sizes[2]);
    const std::array<std::span<uint8_t>, 3> targets = {BytesOf(planes.pixels), planes.alpha, planes.selection};
    size_t used = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (m_packed_sizes[i] > 0) {
            const size_t size =
                ZSTD_decompress(targets[i].data(), targets[i].size(), packed.data() + used, m_packed_sizes[i]);
            // A plane that decodes without error but to another length is refused too.
            if (ZSTD_isError(size) || size != m_plane_sizes[i]) {
                if (m_file_offset < 0) m_packed = std::move(packed);
                error = "The undo step is damaged and cannot be restored.";
                return nullptr;
            }
        }
        // Plane positions follow from the packed sizes: with 700, 50 and 20 they start at 0, 700
        // and 750.
        used += m_packed_sizes[i];
    }
    UndeltaRows(BytesOf(planes.pixels), m_picture->GetRowStride(), PixelBytesForDelta(*m_picture));
    m_picture->RestorePlanes(std::move(planes));
    // The block is freed after the picture is complete, so a failure above leaves it on disk.
    if (m_file_offset >= 0) {
        m_memory.FreeBlock(m_file_offset, total);
        m_file_offset = -1;
    }
    m_packed_planes = false;
    return std::move(m_picture);
}

// ---- CUndoMemory

CUndoMemory::CUndoMemory(std::function<uint64_t()> budget) : m_budget(std::move(budget)) {}

CUndoMemory::~CUndoMemory() {
    if (m_fd >= 0) close(m_fd);
}

void CUndoMemory::Register(CUndoStep* step) {
    std::lock_guard lock(m_guard);
    // The set sorts by this number, so it must be assigned before the insertion and stay unchanged
    // until the removal.
    step->m_sequence = m_next_sequence++;
    m_steps.insert(step);
}

void CUndoMemory::Unregister(CUndoStep* step) {
    std::lock_guard lock(m_guard);
    // A step dropped without being taken still holds its block in the file.
    if (step->m_file_offset >= 0) {
        uint64_t total = 0;
        for (const uint64_t size : step->m_packed_sizes) total += size;
        FreeBlock(step->m_file_offset, total);
        step->m_file_offset = -1;
    }
    m_steps.erase(step);
}

uint64_t CUndoMemory::BytesInMemory() const {
    std::lock_guard lock(m_guard);
    uint64_t total = 0;
    for (const CUndoStep* step : m_steps) total += step->BytesInMemory();
    return total;
}

uint64_t CUndoMemory::BytesOnDisk() const {
    std::lock_guard lock(m_guard);
    return m_on_disk;
}

void CUndoMemory::Enforce() {
    std::lock_guard lock(m_guard);
    const uint64_t budget = m_budget();
    uint64_t inMemory = BytesInMemory();
    // With a budget of 100 and steps of 60, 50 and 40, spilling the first leaves 90 and the walk
    // stops at the second.
    for (CUndoStep* step : m_steps) {
        if (inMemory <= budget) return;
        const size_t before = step->BytesInMemory();
        // A full disk ends the spilling: memory over the budget is better than a lost step.
        if (before > 0 && step->m_file_offset < 0 && !step->SpillLocked()) return;
        inMemory -= before - step->BytesInMemory();
    }
}

bool CUndoMemory::OpenFile() {
    if (m_fd >= 0) return true;
    const char* folder = std::getenv("TMPDIR");
    std::string dir = folder && *folder ? folder : "/tmp";
    // An unnamed file goes with the program, however it ends.
    m_fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0) return true;
    // Where unnamed files are not supported, a named one is made and unlinked at once; the
    // descriptor keeps it usable.
    std::string name = dir + "/kestrix-undo-XXXXXX";
    m_fd = mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) return false;
    unlink(name.c_str());
    return true;
}

int64_t CUndoMemory::WriteBlock(const std::vector<uint8_t>& bytes) {
    if (!OpenFile()) return -1;
    // Blocks are appended; room freed between them is not reused until the file empties.
    const int64_t offset = m_file_end;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = pwrite(m_fd, bytes.data() + written, bytes.size() - written,
                                 static_cast<off_t>(offset) + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Gives back whatever part did get written.
            ResizeFile(m_fd, offset);
            return -1;
        }
        written += static_cast<size_t>(n);
    }
    // Moved after the whole block is written, so a failed block's place is used by the next one.
    m_file_end = offset + static_cast<int64_t>(bytes.size());
    return offset;
}

bool CUndoMemory::ReadBlock(int64_t offset, std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(m_fd, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A read at the end of the file sets no errno, yet the caller builds its message from
            // it.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void CUndoMemory::FreeBlock(int64_t offset, uint64_t size) {
    // The size must be the sum that spilling added, or the count would not return to 0 and the
    // file would not be reset.
    m_on_disk -= size;
    if (m_on_disk == 0) {
        // Nothing left on disk: the file starts again from nothing.
        m_file_end = 0;
        ResizeFile(m_fd, 0);
        return;
    }
    // Gives the room back to the file system; where that is not supported it stays taken until the
    // file empties.
    fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(size));
}
