// Decodes arbitrary bytes as WebP, reads its last frame and writes it back.
#include "decode_harness.h"
#include "harness.h"

KESTRIX_HARNESS(webp) { return FuzzDecode(data, size, FORMAT_WEBP); }
