// Decodes arbitrary bytes as PCX: nothing may crash, hang or take unbounded memory.
#include <cstddef>
#include <cstdint>

#include "harness.h"
#include "kit/picture.h"

KESTRIX_HARNESS(pcx) {
    CPicture picture;
    picture.Decode(data, size, FORMAT_PCX);
    return 0;
}
