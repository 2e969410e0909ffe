#pragma once
// CPixelBuffer: the memory behind a picture's pixels.
//
// Large buffers are mapped straight from the kernel and advised for huge pages: they read as zero
// and cost nothing until first touched, so the parallel workers that fill a new picture also fault
// its pages in, instead of one thread clearing it beforehand. Small buffers come from the heap.
// While a CPixelBufferReuse lives, large buffers given back are kept for the next ones that will
// be overwritten whole, which then skip the kernel's clearing and faulting-in of fresh pages.
#include <cstddef>
#include <cstdint>

// What a new buffer must hold before its writer starts.
enum class KFill {
    Zeroed,       // every byte reads 0
    Overwritten,  // the caller writes every byte before anything reads it
};

class CPixelBuffer {
public:
    CPixelBuffer() = default;
    CPixelBuffer(const CPixelBuffer&) = delete;
    CPixelBuffer& operator=(const CPixelBuffer&) = delete;
    CPixelBuffer(CPixelBuffer&& other) noexcept { Swap(other); }
    CPixelBuffer& operator=(CPixelBuffer&& other) noexcept;
    ~CPixelBuffer() { Release(); }

    // Replaces the contents with size bytes. False, leaving the buffer empty, when memory is short.
    // Only Zeroed promises zeros; ReadsAsZero tells whether an Overwritten buffer has them anyway.
    bool Allocate(size_t size, KFill fill);
    // A copy of other's bytes, copied by all cores when large. False when memory is short.
    bool CopyFrom(const CPixelBuffer& other);
    // Keeps the first size bytes (at most Size()) and gives the memory past them back.
    void Truncate(size_t size);
    void Release();
    void Swap(CPixelBuffer& other) noexcept;

    uint8_t* Data() { return m_data; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    // True when every byte not yet written reads as zero.
    bool ReadsAsZero() const { return m_reads_as_zero; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;  // bytes mapped at m_data; 0 for heap memory
    bool m_reads_as_zero = false;
};

// Keeps large buffers given back for reuse while it lives (any number may live at once; the last
// one to go gives the kept buffers back to the kernel). For programs that run a chain of whole-
// picture steps, each making a new picture as large as the one before.
class CPixelBufferReuse {
public:
    CPixelBufferReuse();
    ~CPixelBufferReuse();
    CPixelBufferReuse(const CPixelBufferReuse&) = delete;
    CPixelBufferReuse& operator=(const CPixelBufferReuse&) = delete;
};
