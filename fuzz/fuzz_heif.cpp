// Decodes arbitrary bytes as HEIF and as AVIF (one library reads both), reads the last frame and
// writes the picture back.
#include "decode_harness.h"
#include "harness.h"

KESTRIX_HARNESS(heif) {
    FuzzDecode(data, size, FORMAT_HEIF);
    return FuzzDecode(data, size, FORMAT_AVIF);
}
