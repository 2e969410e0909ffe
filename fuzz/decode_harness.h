#pragma once
// What every decoder harness does with the bytes: read their facts from the headers, decode them
// with a format hint, then the last frame when there are several, then write the picture back when
// it was read as that format.
// Nothing may crash, hang or take unbounded memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <string>

#include "kit/codecs/codec.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

inline int FuzzDecode(const uint8_t* data, size_t size, int format) {
    CMemoryFile file(data, size);
    SPictureFacts facts;
    std::string error;
    ReadPictureFacts(file, format, facts, error);
    CPicture picture;
    // A picture another codec read (the hint failed) is written back by that codec's harness.
    if (!DecodePicture(picture, data, size, format) || picture.GetType() != format) return 0;
    if (picture.GetNumFrames() > 1) {
        CPicture last;
        last.SetFrame(picture.GetNumFrames() - 1);
        DecodePicture(last, data, size, format);
    }
    // Writing huge pictures finds nothing new and would slow the search down.
    constexpr uint64_t kLargestRewrite = uint64_t{1} << 20;
    if (uint64_t{picture.GetWidth()} * picture.GetHeight() > kLargestRewrite) return 0;
    std::vector<uint8_t> written;
    EncodePicture(picture, written, picture.GetType());
    return 0;
}
