#pragma once
// The marching ants: the selection polygon traced pixel by pixel in the window, 4 white and 4 black
// pixels in turn, the pattern moving on by one pixel with each phase.
#include <QPolygon>
#include <QRect>
#include <vector>

#include "kit/kit_types.h"

struct SAntsDots {
    QPolygon white;
    QPolygon black;
};

// How far a picture pixel reaches in the window along each axis: the zoom, or the stretch's two
// ratios.
struct COutlineScale {
    COutlineScale(float zoom) : x(zoom), y(zoom) {}
    COutlineScale(float scaleX, float scaleY) : x(scaleX), y(scaleY) {}
    float x;
    float y;
};

// Points are picture coordinates with rows from the top, shown at trunc(point * scale - scroll).
// Walks each edge of the open polyline from one point to the next (the end point is the next
// edge's first), counting dashCount up by one per step: 1-4 white, 5-8 black, then again from 1.
// Start it at the ants' phase. Only steps inside the window rectangle are kept, all are counted.
SAntsDots TraceSelectionOutline(const std::vector<SPoint>& points, COutlineScale scale, QPoint scroll,
                                const QRect& window, int& dashCount);
// The window rectangle the traced outline lies in.
QRect SelectionOutlineBounds(const std::vector<SPoint>& points, COutlineScale scale, QPoint scroll);
