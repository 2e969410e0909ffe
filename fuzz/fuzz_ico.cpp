// Decodes arbitrary bytes as ICO: nothing may crash, hang or take unbounded memory.
#include <cstddef>
#include <cstdint>

#include "harness.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

KESTRIX_HARNESS(ico) {
    CPicture picture;
    if (DecodePicture(picture, data, size, FORMAT_ICO) && picture.GetNumFrames() > 1) {
        CPicture last;  // the directory's last entry too
        last.SetFrame(picture.GetNumFrames() - 1);
        DecodePicture(last, data, size, FORMAT_ICO);
    }
    return 0;
}
