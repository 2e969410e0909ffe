// Decodes arbitrary bytes as PNG, reads its last frame and writes it back.
#include "decode_harness.h"
#include "harness.h"

KESTRIX_HARNESS(png) { return FuzzDecode(data, size, FORMAT_PNG); }
