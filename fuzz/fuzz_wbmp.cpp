// Decodes arbitrary bytes as WBMP: nothing may crash, hang or take unbounded memory.
#include <cstddef>
#include <cstdint>

#include "harness.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

KESTRIX_HARNESS(wbmp) {
    CPicture picture;
    DecodePicture(picture, data, size, FORMAT_WBMP);
    return 0;
}
