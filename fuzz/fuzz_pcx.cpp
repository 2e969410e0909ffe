// Decodes arbitrary bytes as PCX: nothing may crash, hang or take unbounded memory.
#include <cstddef>
#include <cstdint>

#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPicture picture;
    DecodePicture(picture, data, size, FORMAT_PCX);
    return 0;
}
