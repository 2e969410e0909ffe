#pragma once
// The marching ants: the selection polygon traced pixel by pixel in the window, 4 white and 4 black
// pixels in turn, the pattern moving on by one pixel with each phase.
#include <QPolygon>
#include <QRect>
#include <vector>

#include "kit/kit_types.h"

struct CAntsDots {
    QPolygon white;
    QPolygon black;
};

// Points are picture coordinates with rows from the top, shown at trunc(point * zoom - scroll).
// Walks each edge of the open polyline from one point to the next (the end point is the next
// edge's first), counting dashCount up by one per step: 1-4 white, 5-8 black, then again from 1.
// Start it at the ants' phase. Only steps inside the window rectangle are kept, all are counted.
CAntsDots TraceSelectionOutline(const std::vector<KPoint>& points, float zoom, QPoint scroll, const QRect& window,
                                int& dashCount);
// The window rectangle the traced outline lies in.
QRect SelectionOutlineBounds(const std::vector<KPoint>& points, float zoom, QPoint scroll);
