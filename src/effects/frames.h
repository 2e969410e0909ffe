#pragma once
// The frame family of effects: solid frame, drop shadow, 3D border, indented box, blend edges,
// image mask and picture frame. Each keeps the contract of effect.h; integers are pixels unless
// said otherwise and colours use their three low bytes.
#include <memory>
#include <string>

#include "effects/effect.h"

// A border of the given thickness around the picture on a larger canvas filled with the
// background. The paddings grow to thickness + 2 where the border would reach the canvas edge.
CEffectResult SolidFrame(const CPicture& source, std::unique_ptr<CPicture>& output, int paddingX, int paddingY,
                         int thickness, COLORREF backgroundColour, COLORREF borderColour, bool useBackgroundPicture,
                         const std::string& backgroundPath, bool roundedCorners);

// A soft shadow to the right of and below the picture on a canvas with the given paddings, with an
// optional one-pixel line around the picture.
CEffectResult DropShadow(const CPicture& source, std::unique_ptr<CPicture>& output, int paddingX, int paddingY,
                         int thickness, COLORREF backgroundColour, COLORREF shadowColour, bool useBackgroundPicture,
                         const std::string& backgroundPath, bool drawBorder);

// A bevelled frame in shades of one colour, outside unpainted margins; or, transparent, a bevel of
// the picture's own edges made in place (the output slot is then left empty).
CEffectResult Border3D(CPicture& source, std::unique_ptr<CPicture>& output, int marginX, int marginY, int thickness,
                       COLORREF colour, bool transparent, bool innerLine);

// Translucent bars at the given distances inside the picture; a negative distance means no bar on
// that side. opacity is the picture's weight under the bars in percent.
CEffectResult IndentedBox(const CPicture& source, std::unique_ptr<CPicture>& output, int top, int bottom, int left,
                          int right, int barSize, COLORREF colour, int opacity);

enum BlendEdgeStyle : int { BLEND_FADE = 0, BLEND_RANDOM_PATTERN = 1, BLEND_JAGGED = 2 };

// Dissolves a band of the given size along the picture's edges into the background. The two leading
// integers are not used. A band size of 0 or less declines: code 1 and the output slot untouched.
// Reseeds the shared random generator from the clock (see random.h).
CEffectResult BlendEdges(const CPicture& source, std::unique_ptr<CPicture>& output, int unusedA, int unusedB,
                         int borderSize, COLORREF backgroundColour, bool useBackgroundPicture,
                         const std::string& backgroundPath, int style);

// Mixes the picture with the background channel by channel through a mask picture stretched to the
// picture's size: white shows the picture, black the background.
CEffectResult ImageMask(const CPicture& source, std::unique_ptr<CPicture>& output, const std::string& maskPath,
                        const std::string& backgroundPath, bool useBackgroundPicture, COLORREF backgroundColour);

// Lays a frame picture stretched to the picture's size over it; pure black frame pixels show the picture.
CEffectResult PictureFrame(const CPicture& source, std::unique_ptr<CPicture>& output, const std::string& framePath);
