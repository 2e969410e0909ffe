// Decodes arbitrary bytes as a WMF or EMF file: records, objects, bitmaps and text all played.
#include "decode_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzDecode(data, size, FORMAT_WMF); }
