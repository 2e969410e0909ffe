#pragma once
// Effects that make a derived picture from copies of the source: a texture mixed in, mirrored
// copies, split segments and turned copies. Each keeps the contract of effect.h.
#include <memory>
#include <string>

#include "effects/effect.h"

struct SBackgroundTextureArgs {
    std::string texturePath;
    int opacity = 0;
};
// Mixes the tiled texture picture into the picture: opacity 0 keeps the picture, 100 gives the
// texture. Channels are (texture · opacity + picture · (100 − opacity)) div 100, held to 0..255.
// Works in place: the output slot is left empty.
CEffectResult BackgroundTexture(CPicture& source, std::unique_ptr<CPicture>& output,
                                const SBackgroundTextureArgs& settings);

struct SMirrorImageArgs {
    bool vertical = false;
    bool horizontal = false;
};
// Doubles the width (horizontal) and/or height (vertical): the picture stays at the top left, the
// new right half is its left-right mirror image and the new lower half its upside-down one.
CEffectResult MirrorImage(const CPicture& source, std::unique_ptr<CPicture>& output, const SMirrorImageArgs& settings);

struct SSplitImageArgs {
    int horizontalSegments = 0;
    int verticalSegments = 0;
    bool border = false;
    COLORREF borderColour = 0;
    int gap = 0;
};
// Cuts the picture into horizontalSegments side by side and verticalSegments stacked, spreads them
// apart by gap pixels and, with border, draws lines in borderColour at the segment edges. Counts
// below 1 count as 1. Columns or rows left over by an uneven cut stay with the last segment.
CEffectResult SplitImage(const CPicture& source, std::unique_ptr<CPicture>& output, const SSplitImageArgs& settings);

// At most this many copies are turned: a count typed into the dialog is not limited, and every
// copy costs a full rotation.
constexpr int kMaxRotatedCopies = 360;

struct SRotatedCopiesArgs {
    int copies = 0;
    int angle = 0;
    COLORREF colour = 0;
};
// Averages copies turned by angle, 2·angle, ... degrees onto a square canvas as wide as the
// picture's diagonal, all sharing the bottom-left corner; the first copy is averaged with colour.
CEffectResult RotatedCopies(const CPicture& source, std::unique_ptr<CPicture>& output,
                            const SRotatedCopiesArgs& settings);
