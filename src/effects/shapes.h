#pragma once
// Shapes: the picture squeezed into the ellipse or circle inscribed in it, squashed to a square, or
// compressed row by row into an upward-pointing triangle. Each keeps the contract of effect.h.
#include <memory>

#include "effects/effect.h"

struct SDiscPoint {
    float a = 0;
    float b = 0;
};

// Sends a point at distance r from the centre to the boundary of the square of half-side r in the
// same direction, so that the disc of radius r receives the whole square.
SDiscPoint SquareToDisc(float x, float y);

// The picture spread over the ellipse inscribed in its rectangle (also the ellipse transform).
// Outside the ellipse the result shows the picture's outside colour (its transparent colour, else
// its bottom-left pixel).
CEffectResult OvalShape(const CPicture& source, std::unique_ptr<CPicture>& output);

// The picture squashed (nearest pixel) to a square as wide as its smaller side, then spread over
// the inscribed circle. The source keeps its pixels; it is not const only because the kit's
// resampling reports progress on the picture it reads.
CEffectResult CircleShape(CPicture& source, std::unique_ptr<CPicture>& output);

// The picture itself squashed (nearest pixel) to a square as wide as its smaller side; the output
// slot stays empty.
CEffectResult SquareShape(CPicture& picture, std::unique_ptr<CPicture>& output);

// Every row compressed toward the centre column, the bottom row widest, the top row empty; the
// rest of the canvas stays black.
CEffectResult TriangleShape(const CPicture& source, std::unique_ptr<CPicture>& output);
