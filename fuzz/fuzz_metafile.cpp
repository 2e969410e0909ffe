// Decodes arbitrary bytes as a WMF or EMF file: records, objects, bitmaps and text all played.
#include "decode_harness.h"
#include "harness.h"

KESTRIX_HARNESS(metafile) { return FuzzDecode(data, size, FORMAT_WMF); }
