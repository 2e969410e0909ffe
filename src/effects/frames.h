#pragma once
// The frame family of effects: solid frame, drop shadow, 3D border, indented box, blend edges,
// image mask and picture frame. Each keeps the contract of effect.h; integers are pixels unless
// said otherwise and colours use their three low bytes.
#include <memory>
#include <string>

#include "effects/effect.h"

struct SSolidFrameArgs {
    int paddingX = 0;
    int paddingY = 0;
    int thickness = 0;
    COLORREF backgroundColour = 0;
    COLORREF borderColour = 0;
    bool useBackgroundPicture = false;
    std::string backgroundPath;
    bool roundedCorners = false;
};
// A border of the given thickness around the picture on a larger canvas filled with the
// background. The paddings grow to thickness + 2 where the border would reach the canvas edge.
CEffectResult SolidFrame(const CPicture& source, std::unique_ptr<CPicture>& output, const SSolidFrameArgs& settings);

struct SDropShadowArgs {
    int paddingX = 0;
    int paddingY = 0;
    int thickness = 0;
    COLORREF backgroundColour = 0;
    COLORREF shadowColour = 0;
    bool useBackgroundPicture = false;
    std::string backgroundPath;
    bool drawBorder = false;
};
// A soft shadow to the right of and below the picture on a canvas with the given paddings, with an
// optional one-pixel line around the picture.
CEffectResult DropShadow(const CPicture& source, std::unique_ptr<CPicture>& output, const SDropShadowArgs& settings);

struct SBorder3DArgs {
    int marginX = 0;
    int marginY = 0;
    int thickness = 0;
    COLORREF colour = 0;
    bool transparent = false;
    bool innerLine = false;
};
// A bevelled frame in shades of one colour, outside unpainted margins; or, transparent, a bevel of
// the picture's own edges made in place (the output slot is then left empty).
CEffectResult Border3D(CPicture& source, std::unique_ptr<CPicture>& output, const SBorder3DArgs& settings);

struct SIndentedBoxArgs {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int barSize = 0;
    COLORREF colour = 0;
    int opacity = 0;
};
// Translucent bars at the given distances inside the picture; a negative distance means no bar on
// that side. opacity is the picture's weight under the bars in percent.
CEffectResult IndentedBox(const CPicture& source, std::unique_ptr<CPicture>& output, const SIndentedBoxArgs& settings);

enum BlendEdgeStyle : int { BLEND_FADE = 0, BLEND_RANDOM_PATTERN = 1, BLEND_JAGGED = 2 };

struct SBlendEdgesArgs {
    int borderSize = 0;
    COLORREF backgroundColour = 0;
    bool useBackgroundPicture = false;
    std::string backgroundPath;
    int style = 0;
};
// Dissolves a band of the given size along the picture's edges into the background.
// A band size of 0 or less declines: code 1 and the output slot untouched.
// Reseeds the shared random generator from the clock (see random.h). Works in place: the output
// slot is left empty.
CEffectResult BlendEdges(CPicture& source, std::unique_ptr<CPicture>& output, const SBlendEdgesArgs& settings);

struct SImageMaskArgs {
    std::string maskPath;
    std::string backgroundPath;
    bool useBackgroundPicture = false;
    COLORREF backgroundColour = 0;
};
// Mixes the picture with the background channel by channel through a mask picture stretched to the
// picture's size: white shows the picture, black the background. Works in place: the output slot is
// left empty.
CEffectResult ImageMask(CPicture& source, std::unique_ptr<CPicture>& output, const SImageMaskArgs& settings);

struct SPictureFrameArgs {
    std::string framePath;
};
// Lays a frame picture stretched to the picture's size over it; pure black frame pixels show the
// picture. Works in place: the output slot is left empty.
CEffectResult PictureFrame(CPicture& source, std::unique_ptr<CPicture>& output, const SPictureFrameArgs& settings);
