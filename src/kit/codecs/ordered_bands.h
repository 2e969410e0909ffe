#pragma once
// Compresses a file's data in bands on all cores and writes the bands in file order, one thread
// at a time, while later bands are still being compressed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPicture;

// One band's compressed bytes, cut into the pieces the file stores apart (a TIFF strip each).
// Encoders are handed bands already written, emptied but with their memory kept: allocating
// afresh for every band costs more in page faults than the compression gains.
struct SEncodedBand {
    struct SPiece {
        size_t offset = 0;
        size_t size = 0;
    };
    std::vector<uint8_t> bytes;
    std::vector<SPiece> pieces;
};

// Both return false with the reason in error (which may stay empty when the caller knows it).
using BandEncoder = std::function<bool(uint32_t begin, uint32_t end, SEncodedBand& band, std::string& error)>;
using BandWriter = std::function<bool(uint32_t begin, uint32_t end, const SEncodedBand& band, std::string& error)>;

// Encodes the units [0, units) in bands of band units (the last one shorter) on all cores and
// writes each band as soon as every band before it is written. A band is only started while few
// bands before it wait to be written, so memory stays bounded however large the file. The
// picture's progress climbs as bands are written and its cancel flag is obeyed. Returns false
// with kCancelled, kOutOfMemory or the first reason given in error.
bool EncodeBandsInOrder(uint32_t units, uint32_t band, const BandEncoder& encode, const BandWriter& write,
                        CPicture& picture, std::string& error);
