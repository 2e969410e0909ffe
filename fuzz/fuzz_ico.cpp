// Decodes arbitrary bytes as ICO: nothing may crash, hang or take unbounded memory.
#include <cstddef>
#include <cstdint>

#include "kit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPicture picture;
    if (picture.Decode(data, size, FORMAT_ICO) && picture.GetNumFrames() > 1) {
        CPicture last;  // the directory's last entry too
        last.SetFrame(picture.GetNumFrames() - 1);
        last.Decode(data, size, FORMAT_ICO);
    }
    return 0;
}
