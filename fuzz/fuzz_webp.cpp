// Decodes arbitrary bytes as WebP, reads its last frame and writes it back.
#include "decode_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzDecode(data, size, FORMAT_WEBP); }
