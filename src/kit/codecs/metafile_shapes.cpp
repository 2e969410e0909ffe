// Lines and shapes of the metafile player: built in logical units, painted in pixels.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/codecs/metafile_canvas.h"

namespace metafile {

namespace {

// Turns lines, boxes, arcs and Béziers given in logical units into pixel paths and hands them to
// Paint. The drawing methods, SetPixel apart, give Shape a small function that fills a
// CPathBuilder, which maps the points through the current logical-to-pixel matrix. Arcs of any
// kind go through EllipseArc as cubic pieces. Methods that continue from the current position read
// m_state.position while building and move it afterwards, so the order of those two steps matters.
constexpr double kPi = std::numbers::pi;

// The angle of the ray from the centre of an ellipse through p, in the ellipse's own terms.
double RadialAngle(SPointD centre, SPointD radii, SPointD p) {
    // Dividing by the radii undoes the stretch, so the angle fits PointOnEllipse: with radii 20
    // and 10, a point 20 right and 10 down of the centre gives 45 degrees, not 26.6. Neither
    // radius may be 0; Arc checks that first.
    return std::atan2((p.y - centre.y) / radii.y, (p.x - centre.x) / radii.x);
}

// The sweep from angle from to angle to, going the way asked; equal angles give a whole turn.
double Sweep(double from, double to, bool decreasing) {
    // std::fmod keeps the sign of its first argument, so a negative turn needs one more full
    // circle: decreasing from 0 to 90 degrees gives -90, then 270, returned as -270.
    double turn = std::fmod(decreasing ? from - to : to - from, 2 * kPi);
    if (turn < 0) turn += 2 * kPi;
    if (turn < 1e-9) turn = 2 * kPi;
    return decreasing ? -turn : turn;
}

SPointD PointOnEllipse(SPointD centre, SPointD radii, double angle) {
    return {centre.x + radii.x * std::cos(angle), centre.y + radii.y * std::sin(angle)};
}

}  // namespace

void CPathBuilder::CurveTo(SPointD c1, SPointD c2, SPointD end) {
    m_path.CurveTo(Transform(m_toPixels, c1), Transform(m_toPixels, c2), Transform(m_toPixels, end));
}

void CPathBuilder::Box(SBoxD box) {
    MoveTo({box.left, box.top});
    LineTo({box.right, box.top});
    LineTo({box.right, box.bottom});
    LineTo({box.left, box.bottom});
    Close();
}

void CPathBuilder::EllipseArc(SPointD centre, SPointD radii, double start, double sweep) {
    if (!std::isfinite(start) || !std::isfinite(sweep)) return;
    sweep = std::clamp(sweep, -2 * kPi, 2 * kPi);
    // Cubic pieces of at most a quarter turn each.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / pieces;
    // Handle length for an arc of this step: 4/3 * tan(22.5 degrees), about 0.5523, for a quarter
    // turn. A negative step makes k negative, so the same formulas serve both directions.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    // Joins the arc to what came before: this draws the straight sides of a rounded box, the first
    // radius of a pie and the line from the current position for arc-to kinds.
    LineTo(PointOnEllipse(centre, radii, start));
    for (int i = 0; i < pieces; ++i) {
        const double a0 = start + i * step;
        const double a1 = a0 + step;
        const SPointD p0 = PointOnEllipse(centre, radii, a0);
        const SPointD p3 = PointOnEllipse(centre, radii, a1);
        CurveTo({p0.x - k * radii.x * std::sin(a0), p0.y + k * radii.y * std::cos(a0)},
                {p3.x + k * radii.x * std::sin(a1), p3.y - k * radii.y * std::cos(a1)}, p3);
    }
}

template <typename Build>
void CMetafileCanvas::Shape(bool fill, bool stroke, bool continueFigure, Build&& build) {
    const cairo_matrix_t toPixels = LogicalToPixels();
    // With an unusable mapping nothing is built or painted, yet callers such as LineTo still move
    // the current position.
    if (!IsUsable(toPixels)) return;
    CDevicePath path;
    CPathBuilder builder(toPixels, path);
    build(builder);
    Paint(path, fill, stroke, continueFigure);
}

// An inside-frame pen draws within the shape's box.
SBoxD CMetafileCanvas::InsideFrame(SBoxD box) const {
    const SPenSpec& pen = m_state.pen;
    if ((pen.style & kPenStyleMask) != kPenInsideFrame || pen.width <= 1) return box;
    // Half the pen width comes off each side, limited to half the box so that it can't turn inside
    // out: a width of 10 on a 100 by 6 box insets by 3.
    box.Inflate(-std::min({pen.width / 2, box.Width() / 2, box.Height() / 2}));
    return box;
}

void CMetafileCanvas::MoveTo(SPointD p) {
    m_state.position = p;
    if (m_pathOpen) m_gdiPath.EndFigure();
}

void CMetafileCanvas::LineTo(SPointD p) {
    Shape(false, true, true, [&](CPathBuilder& b) {
        b.MoveTo(m_state.position);
        b.LineTo(p);
    });
    m_state.position = p;
}

void CMetafileCanvas::Rectangle(SBoxD box) {
    box = InsideFrame(box);
    Shape(true, true, false, [&](CPathBuilder& b) { b.Box(box); });
}

void CMetafileCanvas::RoundRect(SBoxD box, SPointD corner) {
    box = InsideFrame(box);
    // The corner gives the whole width and height of the corner ellipse, hence the halves; a 40 by
    // 40 corner on a 100 by 30 box becomes radii 20 and 15.
    const SPointD r{std::min(std::fabs(corner.x) / 2, box.Width() / 2),
                    std::min(std::fabs(corner.y) / 2, box.Height() / 2)};
    Shape(true, true, false, [&](CPathBuilder& b) {
        if (r.x <= 0 || r.y <= 0) {
            b.Box(box);
            return;
        }
        b.MoveTo({box.left + r.x, box.top});
        // Four quarter turns starting at the top edge; the opening LineTo of each arc draws the
        // side before it, and the last one ends where the figure began.
        b.EllipseArc({box.right - r.x, box.top + r.y}, r, -kPi / 2, kPi / 2);
        b.EllipseArc({box.right - r.x, box.bottom - r.y}, r, 0, kPi / 2);
        b.EllipseArc({box.left + r.x, box.bottom - r.y}, r, kPi / 2, kPi / 2);
        b.EllipseArc({box.left + r.x, box.top + r.y}, r, kPi, kPi / 2);
        b.Close();
    });
}

void CMetafileCanvas::Ellipse(SBoxD box) {
    box = InsideFrame(box);
    Shape(true, true, false, [&](CPathBuilder& b) {
        b.EllipseArc(box.Centre(), {box.Width() / 2, box.Height() / 2}, 0, 2 * kPi);
        b.Close();
    });
}

void CMetafileCanvas::Arc(KArcKind kind, SBoxD box, SPointD start, SPointD end) {
    box = InsideFrame(box);
    const SPointD centre = box.Centre();
    const SPointD radii{box.Width() / 2, box.Height() / 2};
    const cairo_matrix_t toPixels = LogicalToPixels();
    if (radii.x <= 0 || radii.y <= 0 || !IsUsable(toPixels)) return;
    // Counter-clockwise as seen on the picture unless the direction was turned.
    const bool decreasing = (Determinant(toPixels) > 0) != m_state.clockwise;
    const double from = RadialAngle(centre, radii, start);
    const double sweep = Sweep(from, RadialAngle(centre, radii, end), decreasing);
    const bool closed = kind == KArcKind::kChord || kind == KArcKind::kPie;
    Shape(closed, true, kind == KArcKind::kArcTo, [&](CPathBuilder& b) {
        if (kind == KArcKind::kPie) b.MoveTo(centre);
        if (kind == KArcKind::kArcTo) b.MoveTo(m_state.position);
        b.EllipseArc(centre, radii, from, sweep);
        if (closed) b.Close();
    });
    // The position becomes the point where the arc stops on the ellipse, not the end point given.
    if (kind == KArcKind::kArcTo) m_state.position = PointOnEllipse(centre, radii, from + sweep);
}

void CMetafileCanvas::AngleArc(SPointD centre, double radius, double startDegrees, double sweepDegrees) {
    const cairo_matrix_t toPixels = LogicalToPixels();
    if (!(radius > 0) || !IsUsable(toPixels)) return;
    // The angles count counter-clockwise as seen on the picture.
    const double sign = Determinant(toPixels) > 0 ? -1 : 1;
    // With y growing downwards the sign is -1: a start of 90 degrees becomes -90, the top of the
    // circle.
    const double from = sign * startDegrees * kPi / 180;
    const double sweep = sign * std::clamp(sweepDegrees, -360.0, 360.0) * kPi / 180;
    Shape(false, true, true, [&](CPathBuilder& b) {
        b.MoveTo(m_state.position);
        b.EllipseArc(centre, {radius, radius}, from, sweep);
    });
    m_state.position = PointOnEllipse(centre, {radius, radius}, from + sweep);
}

void CMetafileCanvas::Polygon(const std::vector<SPointD>& points) {
    if (points.size() < 2) return;
    Shape(true, true, false, [&](CPathBuilder& b) {
        b.MoveTo(points[0]);
        for (size_t i = 1; i < points.size(); ++i) b.LineTo(points[i]);
        b.Close();
    });
}

void CMetafileCanvas::Polyline(const std::vector<SPointD>& points, bool fromCurrent) {
    if (points.empty() || (!fromCurrent && points.size() < 2)) return;
    Shape(false, true, fromCurrent, [&](CPathBuilder& b) {
        b.MoveTo(fromCurrent ? m_state.position : points[0]);
        for (size_t i = fromCurrent ? 0 : 1; i < points.size(); ++i) b.LineTo(points[i]);
    });
    if (fromCurrent) m_state.position = points.back();
}

void CMetafileCanvas::PolyBezier(const std::vector<SPointD>& points, bool fromCurrent) {
    const size_t first = fromCurrent ? 0 : 1;
    if (points.size() < first + 3) return;
    Shape(false, true, fromCurrent, [&](CPathBuilder& b) {
        b.MoveTo(fromCurrent ? m_state.position : points[0]);
        for (size_t i = first; i + 2 < points.size(); i += 3) b.CurveTo(points[i], points[i + 1], points[i + 2]);
    });
    // The end of the last whole curve; leftover points are ignored. Of 8 points continuing from
    // the current position, 6 are used and points[5] is the end.
    if (fromCurrent) m_state.position = points[first + (points.size() - first) / 3 * 3 - 1];
}

void CMetafileCanvas::PolyFigures(const std::vector<SPointD>& points, const std::vector<uint32_t>& counts,
                                  bool closed) {
    Shape(closed, true, false, [&](CPathBuilder& b) {
        size_t next = 0;
        for (uint32_t count : counts) {
            // next stays within points.size(), so the subtraction can't wrap. Counts 3, 2, 4 over
            // 7 points draw two figures and stop at the third.
            if (count > points.size() - next) break;
            if (count >= 2) {
                b.MoveTo(points[next]);
                for (size_t i = 1; i < count; ++i) b.LineTo(points[next + i]);
                if (closed) b.Close();
            }
            next += count;
        }
    });
}

void CMetafileCanvas::PolyDraw(const std::vector<SPointD>& points, const std::vector<uint8_t>& types) {
    const size_t count = std::min(points.size(), types.size());
    SPointD position = m_state.position;
    Shape(false, true, true, [&](CPathBuilder& b) {
        b.MoveTo(position);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t type = types[i] & ~kPointCloseFigure;
            if (type == kPointMoveTo) {
                b.MoveTo(points[i]);
            } else if (type == kPointLineTo) {
                b.LineTo(points[i]);
            } else if (type == kPointBezierTo && i + 2 < count &&
                       (types[i + 1] & ~kPointCloseFigure) == kPointBezierTo &&
                       (types[i + 2] & ~kPointCloseFigure) == kPointBezierTo) {
                b.CurveTo(points[i], points[i + 1], points[i + 2]);
                // Steps to the curve's end, so the position and the close flag below come from its
                // last point.
                i += 2;
            } else {
                break;  // a malformed list ends the drawing
            }
            position = points[i];
            if (types[i] & kPointCloseFigure) b.Close();
        }
    });
    m_state.position = position;
}

void CMetafileCanvas::SetPixel(SPointD p, COLORREF colour) {
    const cairo_matrix_t toPixels = LogicalToPixels();
    if (m_pathOpen || !IsUsable(toPixels)) return;
    const SPointD at = Transform(toPixels, p);
    // Snapped to a whole pixel and filled with the identity matrix, so the dot stays one pixel at
    // any scale: (10.7, 3.2) fills 10 to 11 by 3 to 4.
    const SPointD corner{std::floor(at.x), std::floor(at.y)};
    FillBox(SBoxD::Of(corner, {corner.x + 1, corner.y + 1}), colour, kIdentity);
}

}  // namespace metafile
