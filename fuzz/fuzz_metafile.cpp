// Decodes arbitrary bytes as a WMF or EMF file: records, objects, bitmaps and text all played.
#include "decode_harness.h"

// Fontconfig keeps its caches until the process ends; leak checking is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzDecode(data, size, FORMAT_WMF); }
