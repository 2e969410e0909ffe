#pragma once
// The filter commands that run on the worker thread: what each does to the picture with its
// parameters, and the parameters their dialogs produce.
#include <cstdint>

#include "document/operation_runner.h"

class CPicture;

// Runs a worker command on the picture; an id that is not one does nothing. Returns the kit's
// result, which the worker does not check (the undo step taken before allows going back) but the
// batch program reports.
bool RunFilterCommand(CPicture& picture, int command, const COpParams& params);

// Decrease Bpp: optimised 16 or 256 colours come from the octree quantizer; otherwise (and for 1 bit)
// the kit's standard palette is used.
bool DecreaseBppWithPalette(CPicture& picture, uint32_t bits, bool optimised, bool errorDiffusion);

// Rotate and Gamma carry their number in thousandths, truncated toward zero.
COpParams ThousandthsParams(float value);

struct CResizeChoice {
    int32_t width = 0;
    int32_t height = 0;
    bool scale_image = false;
    float scale = 1.0f;
    // 0 bilinear, 1 nearest pixel, 2 bicubic.
    int32_t method = 1;
};
// Resize image: the picture's size times the scale when scaling, else the width and height given.
COpParams ResizeParams(const CPicture& picture, const CResizeChoice& choice);
