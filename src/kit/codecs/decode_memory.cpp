/*
 * Works out from a picture's header facts how many bytes its decoded pixels take, and compares
 * that with a share of the physical memory. ReadDecodeNeed fills the need, and DecodeMemoryExcess
 * turns it into a sentence or an empty string.
 */
#include "kit/codecs/decode_memory.h"

#include <unistd.h>

#include "kit/codecs/codec.h"

namespace {

constexpr uint64_t kMegabyte = 1024 * 1024;

// Decoded pictures are 1, 4, 8 or 24 bits a pixel, rows padded to four bytes.
uint64_t PixelBytes(const SPictureFacts& facts) {
    const uint64_t bits = facts.bpp <= 1 ? 1 : facts.bpp <= 4 ? 4 : facts.bpp <= 8 ? 8 : 24;
    // Rounds the row up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, so 8 words or 32
    // bytes.
    const uint64_t row = (uint64_t{facts.width} * bits + 31) / 32 * 4;
    return row * facts.height + (facts.alpha ? uint64_t{facts.width} * facts.height : 0);
}

// Rounds up, so even a single byte shows as 1 MB.
std::string Megabytes(uint64_t bytes) { return std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB"; }

}  // namespace

bool ReadDecodeNeed(CKitFile& file, int typeHint, SDecodeNeed& need) {
    SPictureFacts facts;
    if (!ReadHeaderFactsOnly(file, typeHint, facts) || facts.width == 0 || facts.height == 0) return false;
    need.width = facts.width;
    need.height = facts.height;
    need.bytes = PixelBytes(facts);
    return true;
}

uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell; the 0 returned then makes DecodeMemoryExcess
    // answer with an empty text.
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}

std::string DecodeMemoryExcess(const SDecodeNeed& need, int percent) {
    const uint64_t memory = PhysicalMemoryBytes();
    if (memory == 0 || percent <= 0) return {};
    // Dividing first keeps the product small; the remainder dropped is under 100 bytes.
    const uint64_t allowed = memory / 100 * static_cast<uint64_t>(percent);
    if (need.bytes <= allowed) return {};
    return "The picture is " + std::to_string(need.width) + " x " + std::to_string(need.height) + " pixels and needs " +
           Megabytes(need.bytes) + " of memory, more than " + std::to_string(percent) + "% of this computer's " +
           Megabytes(memory) + " (" + Megabytes(allowed) + ")";
}
