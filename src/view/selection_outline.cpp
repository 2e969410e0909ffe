#include "view/selection_outline.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kDashLength = 4;
constexpr int kDashPeriod = 2 * kDashLength;

// Where a picture point (rows from the top) shows in the window.
QPoint OutlineWindowPoint(const SPoint& point, COutlineScale scale, QPoint scroll) {
    return QPoint(int(float(point.x) * scale.x - float(scroll.x())), int(float(point.y) * scale.y - float(scroll.y())));
}

// a / b rounded to the nearest integer, halves upward; b > 0.
int64_t RoundedDiv(int64_t a, int64_t b) {
    const int64_t twice = 2 * a + b, divisor = 2 * b;
    return twice >= 0 ? twice / divisor : -((-twice + divisor - 1) / divisor);
}

// The steps of one edge whose major-axis coordinate lies in [low, high]: the first and the one
// past the last, within [0, steps).
std::pair<int64_t, int64_t> StepsWithin(int64_t start, int64_t direction, int64_t steps, int64_t low, int64_t high) {
    if (direction > 0)
        return {std::clamp(low - start, int64_t{0}, steps), std::clamp(high - start + 1, int64_t{0}, steps)};
    return {std::clamp(start - high, int64_t{0}, steps), std::clamp(start - low + 1, int64_t{0}, steps)};
}

// Steps from a to b, b excluded, one pixel along the longer axis per step. Steps outside the
// window are counted without being looked at, so a long edge far outside costs nothing.
void TraceEdge(QPoint a, QPoint b, const QRect& window, int& dashCount, SAntsDots& dots) {
    const int64_t dx = int64_t(b.x()) - a.x(), dy = int64_t(b.y()) - a.y();
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const int64_t steps = alongX ? std::llabs(dx) : std::llabs(dy);
    if (steps == 0) return;
    const int64_t major = alongX ? a.x() : a.y(), minor = alongX ? a.y() : a.x();
    const int64_t majorDirection = (alongX ? dx : dy) > 0 ? 1 : -1, minorDelta = alongX ? dy : dx;
    const auto [first, last] = alongX ? StepsWithin(major, majorDirection, steps, window.left(), window.right())
                                      : StepsWithin(major, majorDirection, steps, window.top(), window.bottom());
    dashCount = int((dashCount + first) % kDashPeriod);
    for (int64_t i = first; i < last; ++i) {
        const int64_t m = major + i * majorDirection, n = minor + RoundedDiv(i * minorDelta, steps);
        const QPoint point = alongX ? QPoint(int(m), int(n)) : QPoint(int(n), int(m));
        ++dashCount;
        if (window.contains(point)) (dashCount <= kDashLength ? dots.white : dots.black).append(point);
        if (dashCount == kDashPeriod) dashCount = 0;
    }
    dashCount = int((dashCount + steps - last) % kDashPeriod);
}

}  // namespace

SAntsDots TraceSelectionOutline(const std::vector<SPoint>& points, COutlineScale scale, QPoint scroll,
                                const QRect& window, int& dashCount) {
    SAntsDots dots;
    for (size_t i = 1; i < points.size(); ++i)
        TraceEdge(OutlineWindowPoint(points[i - 1], scale, scroll), OutlineWindowPoint(points[i], scale, scroll),
                  window, dashCount, dots);
    return dots;
}

QRect SelectionOutlineBounds(const std::vector<SPoint>& points, COutlineScale scale, QPoint scroll) {
    if (points.empty()) return {};
    const QPoint first = OutlineWindowPoint(points.front(), scale, scroll);
    int left = first.x(), right = first.x(), top = first.y(), bottom = first.y();
    for (const SPoint& p : points) {
        const QPoint w = OutlineWindowPoint(p, scale, scroll);
        left = std::min(left, w.x());
        right = std::max(right, w.x());
        top = std::min(top, w.y());
        bottom = std::max(bottom, w.y());
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}
