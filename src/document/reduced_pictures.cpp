/*
 * Both reductions resample the picture in place.
 */
#include "document/reduced_pictures.h"

#include "kit/picture.h"

namespace {
// Resample mode for thumbnails and icons: nearest pixel.
constexpr int kNearestPixel = 1;
}  // namespace

bool ReduceToThumbnail(CPicture& picture, uint32_t width, uint32_t height, bool keepAspect) {
    // A 4000 × 3000 picture at width 200 gets height 3000 × 200 / 4000 = 150; the 64-bit product
    // cannot overflow.
    if (keepAspect && picture.GetWidth() > 0)
        height = static_cast<uint32_t>(uint64_t{picture.GetHeight()} * width / picture.GetWidth());
    return picture.Resample(width, height, kNearestPixel);
}

bool ReduceToIcon(CPicture& picture, int side) { return picture.Resample(side, side, kNearestPixel); }
