#pragma once
// Thumbnails and icons: a picture reduced by nearest pixel to the size its command asks for.
#include <cstdint>

class CPicture;

// Width × height, or, keeping the aspect ratio, width × (its height × width / its width, rounded
// down). False with the kit's error when the size is refused (a height of 0): the picture keeps its size.
bool ReduceToThumbnail(CPicture& picture, uint32_t width, uint32_t height, bool keepAspect);
// A square of side × side pixels, whatever the picture's proportions.
bool ReduceToIcon(CPicture& picture, int side);
