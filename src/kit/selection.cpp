// The selection: a mask plane (255 selected) with the box of what it holds, filled from polygons.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "kit/picture.h"

namespace {

constexpr uint8_t kSelected = 255;
// Points are pulled in to this distance so that edge arithmetic in doubles stays exact to well
// under a pixel; nothing that far out can be seen in a picture.
constexpr long kFar = 1L << 40;

// Boxes with rows from the bottom: top is the highest row.
SRect Union(const std::optional<SRect>& box, const SRect& more) {
    if (!box) return more;
    return SRect{std::min(box->left, more.left), std::max(box->top, more.top), std::max(box->right, more.right),
                 std::min(box->bottom, more.bottom)};
}

// A polygon's pixels on a mask, with the box (rows from the bottom) of what it set.
class CPolygonMask {
public:
    CPolygonMask(std::vector<uint8_t>& mask, long width, long height)
        : m_mask(mask), m_width(width), m_height(height) {}

    const std::optional<SRect>& Box() const { return m_box; }

    void Set(long x, long y) {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
        m_mask[size_t(y) * size_t(m_width) + size_t(x)] = kSelected;
        Grow(x, x, y);
    }

    void SetSpan(long from, long to, long y) {  // to inclusive
        from = std::max(from, 0L);
        to = std::min(to, m_width - 1);
        if (from > to) return;
        std::fill_n(m_mask.begin() + long(size_t(y) * size_t(m_width)) + from, to - from + 1, kSelected);
        Grow(from, to, y);
    }

    // Pixels whose centres lie inside by the non-zero winding rule; vertices sit on pixel centres,
    // and a centre on the boundary counts on the left and bottom edges only.
    void Fill(const SPoint* points, long count) {
        double low = static_cast<double>(points[0].y), high = low;
        for (long i = 1; i < count; ++i) {
            low = std::min(low, double(points[i].y));
            high = std::max(high, double(points[i].y));
        }
        const long first = long(std::max(0.0, std::ceil(low)));
        const long last = long(std::min(double(m_height - 1), std::ceil(high) - 1));
        struct SCrossing {
            double x;
            int winding;
        };
        std::vector<SCrossing> crossings;
        for (long y = first; y <= last; ++y) {
            crossings.clear();
            for (long i = 0; i < count; ++i) {
                const SPoint& a = points[i];
                const SPoint& b = points[(i + 1) % count];
                if (a.y == b.y || y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) continue;
                const double x =
                    double(a.x) + (double(y) - double(a.y)) * (double(b.x) - double(a.x)) / (double(b.y) - double(a.y));
                crossings.push_back({x, b.y > a.y ? 1 : -1});
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const SCrossing& p, const SCrossing& q) { return p.x < q.x; });
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].winding;
                if (winding == 0) continue;
                const double from = std::max(std::ceil(crossings[i].x), 0.0);
                const double to = std::min(std::ceil(crossings[i + 1].x) - 1, double(m_width - 1));
                if (from <= to) SetSpan(long(from), long(to), y);
            }
        }
    }

    // The pixels of a segment, stepped along its longer axis after clipping it to the picture.
    void Line(SPoint a, SPoint b) {
        double t0 = 0, t1 = 1;
        const double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
        auto clip = [&t0, &t1](double p, double q) {  // keeps the part where p * t <= q
            if (p == 0) return q >= 0;
            const double t = q / p;
            if (p < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            return t0 <= t1;
        };
        if (!clip(-dx, double(a.x) + 1) || !clip(dx, double(m_width) - double(a.x)) || !clip(-dy, double(a.y) + 1) ||
            !clip(dy, double(m_height) - double(a.y)))
            return;
        const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
        const double x0 = ax + t0 * dx, y0 = ay + t0 * dy, x1 = ax + t1 * dx, y1 = ay + t1 * dy;
        const long steps = long(std::ceil(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))));
        for (long i = 0; i <= steps; ++i) {
            const double t = steps ? double(i) / double(steps) : 0.0;
            Set(std::lround(x0 + t * (x1 - x0)), std::lround(y0 + t * (y1 - y0)));
        }
    }

private:
    void Grow(long left, long right, long y) { m_box = Union(m_box, SRect{left, y, right, y}); }

    std::vector<uint8_t>& m_mask;
    long m_width;
    long m_height;
    std::optional<SRect> m_box;
};

}  // namespace

bool CPicture::SelectionCreate() {
    if (!IsValid()) {
        SetLastError("There is no picture");
        return false;
    }
    m_selection.assign(size_t{m_width} * m_height, 0);
    m_selection_box = SRect{};
    return true;
}

bool CPicture::SelectionDelete() {
    m_selection.clear();
    m_selection.shrink_to_fit();
    m_selection_box = SRect{};
    return true;
}

bool CPicture::SelectionClear() {
    if (!SelectionIsValid()) return SelectionCreate();
    std::fill(m_selection.begin(), m_selection.end(), uint8_t{0});
    m_selection_box = SRect{};
    return true;
}

bool CPicture::SelectionAddPolygon(const SPoint* points, long count) {
    if (!points || count < 3) {
        SetLastError("A selection polygon needs at least three points");
        return false;
    }
    if (!SelectionIsValid() && !SelectionCreate()) return false;
    // An empty selection has the box {0, 0, 0, 0}, as does one holding only pixel (0, 0).
    const bool hadPixels = m_selection_box != SRect{} || m_selection[0] != 0;
    std::vector<SPoint> polygon(points, points + count);
    for (SPoint& p : polygon) p = SPoint{std::clamp(p.x, -kFar, kFar), std::clamp(p.y, -kFar, kFar)};
    CPolygonMask mask(m_selection, long(m_width), long(m_height));
    mask.Fill(polygon.data(), count);
    for (long i = 0; i < count; ++i) mask.Line(polygon[i], polygon[(i + 1) % count]);
    if (mask.Box()) m_selection_box = hadPixels ? Union(m_selection_box, *mask.Box()) : *mask.Box();
    return true;
}

bool CPicture::SelectionIsInside(long x, long y) const {
    if (!IsInside(x, y)) return false;
    return !SelectionIsValid() || m_selection[size_t(y) * m_width + size_t(x)] != 0;
}
