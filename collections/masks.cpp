// Grey masks: white keeps the picture, black shows the background, grey blends.
#include <cmath>

#include "collections.h"

namespace {

// Calls level(x, y) at each pixel's centre. The result is meant as 0 to 1 and is clamped before
// scaling, so a level function may overshoot.
template <typename LevelFunction>
CImageF PaintGrey(LevelFunction level) {
    CImageF image(kCollectionWidth, kCollectionHeight);
    for (int y = 0; y < kCollectionHeight; ++y)
        for (int x = 0; x < kCollectionWidth; ++x) {
            const float g = 255 * Clamp01(level(float(x) + 0.5f, float(y) + 0.5f));
            image.At(x, y) = Rgb{g, g, g};
        }
    return image;
}

// Full picture for the first quarter of the way, then a smooth fade to the background.
float Fade(float along) { return 1 - SmoothStep(0.25f, 1.0f, along); }

// Inside a shape given by its signed distance, softened over feather pixels each way.
float Soft(float distance, float feather) { return 1 - SmoothStep(-feather, feather, distance); }

// Floating point here, so that x / kW and the like give fractions.
constexpr float kW = kCollectionWidth, kH = kCollectionHeight;
constexpr float kCx = kW / 2, kCy = kH / 2;

}  // namespace

// The gradients are named after the side that fades out: in "gradient right" the picture is full
// up to x = 225 and gone at the right edge.
std::vector<SCollectionItem> MaskItems() {
    return {
        {"gradient right.jpg", [] { return PaintGrey([](float x, float) { return Fade(x / kW); }); }},
        {"gradient left.jpg", [] { return PaintGrey([](float x, float) { return Fade(1 - x / kW); }); }},
        {"gradient top.jpg", [] { return PaintGrey([](float, float y) { return Fade(1 - y / kH); }); }},
        {"gradient bottom.jpg", [] { return PaintGrey([](float, float y) { return Fade(y / kH); }); }},
        {"oval.jpg",
         [] {
             return PaintGrey([](float x, float y) { return Soft(EllipseDistance(x, y, kCx, kCy, 400, 260), 14); });
         }},
        {"vignette.jpg",
         [] {
             return PaintGrey([](float x, float y) {
                 // Measured in half sides, r is 1 at the middle of each side and 1.41 in the
                 // corners. The fade ends at 1.1, so the corners are fully black while the sides
                 // keep a trace.
                 const float r = std::hypot((x - kCx) / kCx, (y - kCy) / kCy);
                 return 1 - SmoothStep(0.45f, 1.1f, r);
             });
         }},
        {"star.jpg",
         [] {
             // Moved down by 20 pixels, the upper tip lies 20 pixels below the picture's top
             // instead of touching it.
             return PaintGrey([](float x, float y) { return Soft(StarDistance(x, y, kCx, kCy + 20, 300, 128), 10); });
         }},
        {"heart.jpg",
         [] { return PaintGrey([](float x, float y) { return Soft(HeartDistance(x, y, kCx, kCy, 500), 10); }); }},
        {"rounded box.jpg",
         [] {
             return PaintGrey(
                 [](float x, float y) { return Soft(RoundedBoxDistance(x, y, kCx, kCy, 380, 240, 60), 22); });
         }},
        {"diamond.jpg",
         [] {
             return PaintGrey([](float x, float y) {
                 // The bracket is -1 at the centre and 0 on the outline. The centre lies about 233
                 // pixels from each slanted side, so 230 turns it into roughly pixels, the unit
                 // Soft expects.
                 const float d = (std::fabs(x - kCx) / 420 + std::fabs(y - kCy) / 280 - 1) * 230;
                 return Soft(d, 16);
             });
         }},
    };
}
