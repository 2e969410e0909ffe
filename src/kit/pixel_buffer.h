#pragma once
// CPixelBuffer: the memory behind a picture's pixels.
//
// Large buffers are mapped straight from the kernel and advised for huge pages: they read as zero
// and cost nothing until first touched, so the parallel workers that fill a new picture also fault
// its pages in, instead of one thread clearing it beforehand. Small buffers come from the heap.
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
    // Large buffers read as zero whatever the fill; small ones are cleared only when Zeroed.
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
    // True for buffers mapped from the kernel, whose untouched bytes read as zero.
    bool IsMapped() const { return m_mapped != 0; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;  // bytes mapped at m_data; 0 for heap memory
};
