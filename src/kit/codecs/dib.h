#pragma once
// Device-independent bitmaps: the body of BMP files, the images inside icons and the kit's
// memory blocks (CopyToDib, CreateFromDib). Implemented in bmp.cpp.
#include <cstdint>

#include "kit/codecs/byte_io.h"

class CPicture;

enum class DibKind {
    kFile,   // a BMP file: pixel data that ends early keeps what was read
    kIcon,   // an icon image: twice the height, an AND mask after the pixels
    kBlock,  // a memory block from a program: it must be complete
};

// Reads the bitmap whose info header starts at the reader's position into picture (which must be
// empty). pixelOffset is the file position of the pixels, or -1 when they follow the colour table.
// On failure returns false with a last-error text in picture.
bool ReadDib(CByteReader& reader, int64_t pixelOffset, DibKind kind, CPicture& picture);

// How a picture is written as a bitmap: palette pictures keep their depth, 24 bits stay 24, and a
// picture with alpha (an alpha plane or palette alpha in use) is written with 32 bits.
struct SDibLayout {
    uint32_t headerSize = 0;
    uint32_t bpp = 0;
    uint32_t colours = 0;
    uint32_t imageSize = 0;  // pixels, plus the AND mask of an icon
    uint32_t PaletteSize() const { return colours * 4; }
    uint32_t TotalSize() const { return headerSize + PaletteSize() + imageSize; }
};

SDibLayout PlanDib(const CPicture& picture, DibKind kind);
// Writes info header, colour table and pixels as planned. Failed writes show in writer.Finish().
void WriteDib(CByteWriter& writer, const CPicture& picture, const SDibLayout& layout, DibKind kind);
