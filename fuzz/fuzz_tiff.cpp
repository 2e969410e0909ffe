// Decodes arbitrary bytes as TIFF, reads its last frame and writes it back.
#include "decode_harness.h"
#include "harness.h"

KESTRIX_HARNESS(tiff) { return FuzzDecode(data, size, FORMAT_TIF); }
