// Decodes arbitrary bytes as GIF, reads its last frame and writes it back.
#include "decode_harness.h"
#include "harness.h"

KESTRIX_HARNESS(gif) { return FuzzDecode(data, size, FORMAT_GIF); }
