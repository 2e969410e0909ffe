#pragma once
// Recolouring by hue: every pixel whose hue lies within the tolerance of the hue of one colour
// takes the hue of another, keeping its own saturation and lightness.
#include <memory>

#include "effects/effect.h"

struct SChangeColourArgs {
    COLORREF from = 0;
    COLORREF to = 0;
    int tolerance = 0;
};
// Hues are the kit's (CPicture::RGBtoHSL), 0..255, compared as plain integers: a pixel changes when
// |its hue − hue of from| < tolerance. Works in place: the output slot is left empty.
CEffectResult ChangeColour(CPicture& source, std::unique_ptr<CPicture>& output, const SChangeColourArgs& settings);
