#pragma once
// The text frame: one line of text written onto the picture itself at one of nine places.
#include <cstdint>
#include <string>

#include "effects/effect.h"
#include "kit/text.h"

struct STextFrame {
    std::string text;
    std::string face;  // empty: the default font
    long height = 12;  // font height with the platform's sign rules (negative: character height)
    long weight = 0;
    bool italic = false;
    bool underline = false;
    COLORREF colour = 0;
    int position = 7;         // 0 top left, 1 top centre, 2 top right, 3..5 middle, 6..8 bottom
    int edgeVertical = 20;    // distance from the vertical edge
    int edgeHorizontal = 20;  // distance from the horizontal edge
};

// Where the bottom-left corner of the text's box goes, with rows counted from the top, for the text's
// measured extent: left and right keep the vertical edge's distance, top and bottom the horizontal
// edge's, centre and middle centre the text. A position outside 0..8 gives (0, 0).
SPoint TextFramePosition(const STextFrame& frame, const STextExtent& extent, uint32_t pictureWidth,
                         uint32_t pictureHeight);

// Draws the text in its colour at its place: every pixel the glyphs touch, anti-aliased edges
// included, takes the full colour; pixels outside the picture are dropped. Fails when no font loads.
CEffectResult DrawTextFrame(CPicture& picture, const STextFrame& frame);
