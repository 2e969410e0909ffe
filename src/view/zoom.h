#pragma once
// The document's zoom steps: times 1.5 in, times 2/3 out, in double precision stored as float.

inline constexpr float kNormalZoom = 1.0f;

// Zoom in is offered below 16, zoom out above 0.125 (one step out from there still goes below it).
bool CanZoomIn(float zoom);
bool CanZoomOut(float zoom);
float ZoomedIn(float zoom);
float ZoomedOut(float zoom);
