// Decodes arbitrary bytes as WBMP: nothing may crash, hang or take unbounded memory.
#include <cstddef>
#include <cstdint>

#include "harness.h"
#include "kit/picture.h"

KESTRIX_HARNESS(wbmp) {
    CPicture picture;
    picture.Decode(data, size, FORMAT_WBMP);
    return 0;
}
