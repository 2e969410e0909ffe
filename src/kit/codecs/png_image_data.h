#pragma once
// The image data of a PNG file (its IDAT chunks): rows filtered as libpng filters them, deflated
// in blocks on all cores and joined into the one zlib stream the format holds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CKitFile;
class CPicture;

struct SPngImageLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t rowBytes = 0;      // one row as stored, without its filter byte
    uint32_t pixelBytes = 1;  // bytes per pixel, at least one: the step of the filters
    bool filtered = true;     // adaptive filters; palette and low-depth rows go unfiltered, as in libpng
};

// Puts row (counted from the top) as the file stores it in out (rowBytes bytes). Called from
// several threads at once, each with a scratch vector of its own.
using PngRowReader = std::function<void(uint32_t row, uint8_t* out, std::vector<uint8_t>& scratch)>;

// Writes the IDAT chunks of the picture's rows. A picture of up to a block (a megabyte of
// filtered rows) gets the very bytes libpng writes; a larger one one block per core at a time,
// each block primed with the 32 KB before it, which costs a few bytes per block. The picture's
// progress climbs and its cancel flag is obeyed. Returns false with kCancelled, kOutOfMemory or
// why it failed in error.
bool WritePngImageData(CKitFile& file, const SPngImageLayout& layout, const PngRowReader& readRow, CPicture& picture,
                       std::string& error);
