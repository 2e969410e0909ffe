// Decodes arbitrary bytes as BMP: nothing may crash, hang or take unbounded memory.
#include <cstddef>
#include <cstdint>

#include "harness.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

KESTRIX_HARNESS(bmp) {
    CPicture picture;
    DecodePicture(picture, data, size, FORMAT_BMP);
    return 0;
}
