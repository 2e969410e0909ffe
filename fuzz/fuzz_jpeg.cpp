// Decodes arbitrary bytes as JPEG, reads its last frame and writes it back.
#include "decode_harness.h"
#include "harness.h"

KESTRIX_HARNESS(jpeg) { return FuzzDecode(data, size, FORMAT_JPG); }
