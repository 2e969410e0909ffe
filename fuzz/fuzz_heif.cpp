// Decodes arbitrary bytes as HEIF and as AVIF (one library reads both), reads the last frame and
// writes the picture back.
#include "decode_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzDecode(data, size, FORMAT_HEIF);
    return FuzzDecode(data, size, FORMAT_AVIF);
}
