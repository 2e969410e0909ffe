#pragma once
// Picture operations of the commands that are more than one kit call: thumbnails and icons, pseudo
// colours, the optimised palette of Decrease Bpp, and the numbers the Rotate, Gamma and Resize
// dialogs hand to the kit.
#include <cstdint>

class CPicture;

// Width × height, or, keeping the aspect ratio, width × (its height × width / its width, rounded
// down, within ComputedSide's bounds). False with the kit's error when the size is refused.
bool ReduceToThumbnail(CPicture& picture, uint32_t width, uint32_t height, bool keepAspect);
// A square of side × side pixels, whatever the picture's proportions.
bool ReduceToIcon(CPicture& picture, int side);
// The side of the icon size the settings remember by its position (0 = 8 ... 4 = 64); 24 for any
// other position. IconSizeIndex is the reverse, -1 for a side that is none of the five.
int IconSide(int index);
int IconSizeIndex(int side);

// A grey picture shown with a hue palette; false with the kit's error when it failed.
bool MakePseudoColours(CPicture& picture);

// Opacity: a picture without an alpha channel first gets an opaque one.
bool SetOpacityLevel(CPicture& picture, uint8_t level);

// Decrease Bpp: optimised 16 or 256 colours come from the octree quantizer; otherwise (and for 1 bit)
// the kit's standard palette is used.
bool DecreaseBppWithPalette(CPicture& picture, uint32_t bits, bool optimised, bool errorDiffusion);

// Rotate and Gamma carry their number in whole thousandths, truncated toward zero.
int32_t ToThousandths(float value);
float FromThousandths(int32_t thousandths);

struct SResizeChoice {
    int32_t width = 0;
    int32_t height = 0;
    bool scale_image = false;
    float scale = 1.0f;
};
struct SPictureSize {
    int32_t width = 0;
    int32_t height = 0;
};
// Resize image: the picture's size times the scale when scaling, else the width and height given.
SPictureSize ResizedSize(const CPicture& picture, const SResizeChoice& choice);
// A side worked out from another (a scale, an aspect ratio), truncated: a thin picture's short side
// stays at least one pixel and a long side at most the largest a picture may have.
int32_t ComputedSide(float side);
