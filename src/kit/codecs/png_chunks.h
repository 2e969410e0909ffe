#pragma once
// The chunks of a PNG file that follow its pixels, read without reading the pixels.
#include <cstdint>

#include "kit/kit_file.h"

struct SPictureMetadata;

// What libpng keeps of the chunks it reads: none larger than it accepts, and past its count of text
// chunks no more text.
struct SPngChunkLimits {
    uint64_t largestChunk = 0;
    uint64_t textChunksLeft = 0;  // 0: no limit
};

// Walks the chunks from the first IDAT chunk (its length field at firstIdat) to IEND, skipping
// image data, and adds to metadata what decoding would add there: an eXIf block where it has none,
// and XMP text. A file that ends or breaks early keeps what came before, as decoding does. False
// when only decoding can tell (compressed XMP text, metadata chunks larger than libpng accepts,
// more text chunks than it keeps).
bool ReadPngChunksAfterPixels(CKitFile& file, int64_t firstIdat, const SPngChunkLimits& limits,
                              SPictureMetadata& metadata);
