/*
 * Multiplies a zoom factor one step at a time and returns it unchanged once it has reached a
 * limit.
 */
#include "view/zoom.h"

namespace {
constexpr float kZoomInLimit = 16.0f;
constexpr float kZoomOutOffered = 0.125f;
constexpr float kZoomOutLimit = 0.0625f;
}  // namespace

bool CanZoomIn(float zoom) { return zoom < kZoomInLimit; }
bool CanZoomOut(float zoom) { return zoom > kZoomOutOffered; }

// The limit is tested before the step, so 11.39 still becomes 17.09.
float ZoomedIn(float zoom) { return CanZoomIn(zoom) ? static_cast<float>(double(zoom) * 1.5) : zoom; }

float ZoomedOut(float zoom) { return zoom > kZoomOutLimit ? static_cast<float>(double(zoom) * 2.0 / 3.0) : zoom; }
