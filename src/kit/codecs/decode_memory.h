#pragma once
// What opening a picture will take, known from its header before any pixel is decoded, weighed
// against the machine's memory.
#include <cstdint>
#include <string>

class CKitFile;

struct SDecodeNeed {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t bytes = 0;  // the decoded pixels, with their alpha plane
};

// The need of the picture in file (its first frame), from the header alone; false when the header
// does not tell it (the format or the file gives no size without decoding).
bool ReadDecodeNeed(CKitFile& file, int typeHint, SDecodeNeed& need);

// The machine's physical memory in bytes; 0 when it cannot be told.
uint64_t PhysicalMemoryBytes();

// When the picture needs more than percent of the physical memory: a sentence saying what it
// needs and how that compares; empty otherwise (or when the memory is unknown).
std::string DecodeMemoryExcess(const SDecodeNeed& need, int percent);
