// The drawing context of the metafile player: state, mapping, objects, painting and clipping.
#include "kit/codecs/metafile_canvas.h"

#include <algorithm>
#include <cmath>

namespace metafile {

namespace {

// Far outside any picture, well inside cairo's fixed-point range.
constexpr double kCoordinateLimit = 1 << 22;
// Pixels touched, plus a fixed cost per operation, before a file counts as hostile: real drawings
// cover their picture a few times over.
constexpr uint64_t kBaseWork = uint64_t{1} << 26;
// Added to the base: a 1000 x 1000 picture may use 67,108,864 + 16 * 1,000,000 = 83,108,864 units.
constexpr uint64_t kWorkPerPixel = 16;
// Charged even for operations that touch no pixel, so a file with endless records outside the
// picture also reaches the limit.
constexpr uint64_t kOperationCost = 256;
constexpr size_t kMaxSavedStates = 1024;
constexpr double kMaxPenPixels = 1 << 16;

double ClampCoordinate(double v) {
    // std::clamp would hand NaN back unchanged, so it is replaced first. Infinities are cut to the
    // limit by the clamp itself.
    if (std::isnan(v)) return 0;
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// One tile of a hatch brush: lines in the brush colour, clear between them.
KSurfacePtr HatchTile(const SBrushSpec& brush) {
    constexpr int kTile = 8;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTile, kTile);
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tile);
        return nullptr;
    }
    cairo_surface_flush(tile);
    uint8_t* pixels = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    auto argb = [](COLORREF c) {
        // Alpha is full, so the premultiplied form that ARGB32 expects is the same as the plain
        // colour.
        return 0xFF000000u | uint32_t{GetRValue(c)} << 16 | uint32_t{GetGValue(c)} << 8 | GetBValue(c);
    };
    const uint32_t ink = argb(brush.colour);
    for (int y = 0; y < kTile; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + y * stride);
        for (int x = 0; x < kTile; ++x) {
            const bool horizontal = y == kTile / 2;
            const bool vertical = x == kTile / 2;
            const bool forward = x == y;
            const bool backward = x + y == kTile - 1;
            bool on = false;
            switch (brush.hatch) {
            case kHatchHorizontal: on = horizontal; break;
            case kHatchVertical: on = vertical; break;
            case kHatchForwardDiagonal: on = forward; break;
            case kHatchBackwardDiagonal: on = backward; break;
            case kHatchCross: on = horizontal || vertical; break;
            case kHatchDiagonalCross:
            default: on = forward || backward; break;
            }
            row[x] = on ? ink : 0;
        }
    }
    cairo_surface_mark_dirty(tile);
    return KSurfacePtr(tile, cairo_surface_destroy);
}

// Stock objects: brushes 0-5 and 18, pens 6-8 and 19, fonts 10-17.
KGdiObject StockObject(uint32_t stock) {
    constexpr uint8_t kBrushGreys[] = {255, 192, 128, 64, 0};
    if (stock < 5) {
        const uint8_t grey = kBrushGreys[stock];
        return SBrushSpec{kBrushSolid, RGB(grey, grey, grey), 0, nullptr};
    }
    switch (stock) {
    case 5: return SBrushSpec{kBrushNull, 0, 0, nullptr};
    case 6: return SPenSpec{kPenSolid, 0, RGB(255, 255, 255), {}};
    case 7:
    case 19: return SPenSpec{};
    case 8: return SPenSpec{kPenNull, 0, 0, {}};
    case 18: return SBrushSpec{};
    default: break;
    }
    if (stock >= 10 && stock <= 17) return SFontSpec{};
    return std::monostate{};
}

}  // namespace

// ---- geometry helpers

SBoxD SBoxD::Of(SPointD a, SPointD b) {
    SBoxD box;
    box.Add(a);
    box.Add(b);
    return box;
}

void SBoxD::Add(SPointD p) {
    // The first point sets all four edges. Without this the box would also stretch to its starting
    // values.
    if (!valid) {
        left = right = p.x;
        top = bottom = p.y;
        valid = true;
        return;
    }
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
}

void SBoxD::Add(const SBoxD& box) {
    // An empty box has no meaningful edges, so adding it must not change this one.
    if (!box.valid) return;
    Add(SPointD{box.left, box.top});
    Add(SPointD{box.right, box.bottom});
}

void SBoxD::Inflate(double margin) {
    left -= margin;
    top -= margin;
    right += margin;
    bottom += margin;
}

// The factor by which the matrix scales areas; its sign turns negative when the matrix mirrors.
double Determinant(const cairo_matrix_t& m) { return m.xx * m.yy - m.xy * m.yx; }

void SetSourceRgb(cairo_t* cr, COLORREF colour) {
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

// Says whether a matrix can be drawn with and inverted: finite entries of moderate size and a
// determinant that is not practically zero. Callers use it before building paths, and
// ModifyWorldTransform before storing a result.
bool IsUsable(const cairo_matrix_t& m) {
    constexpr double kLimit = 1e12;
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0})
        if (!std::isfinite(v) || std::fabs(v) > kLimit) return false;
    const double det = Determinant(m);
    return std::isfinite(det) && std::fabs(det) > 1e-18;
}

// Clamping here keeps the transformed points within the range that cairo's fixed-point numbers can
// hold.
SPointD Transform(const cairo_matrix_t& m, SPointD p) {
    cairo_matrix_transform_point(&m, &p.x, &p.y);
    return {ClampCoordinate(p.x), ClampCoordinate(p.y)};
}

// ---- object table

void CObjectTable::AddToFreeSlot(KGdiObject object) {
    while (m_firstFree < m_slots.size() && !std::holds_alternative<std::monostate>(m_slots[m_firstFree])) ++m_firstFree;
    if (m_firstFree < m_slots.size()) m_slots[m_firstFree++] = std::move(object);
}

// Stores at a number chosen by the caller and replaces what was there; a number beyond the table
// is ignored.
void CObjectTable::Put(uint32_t index, KGdiObject object) {
    if (index < m_slots.size()) m_slots[index] = std::move(object);
}

// Null stands for both a number out of range and an empty slot. The pointer leads into the table,
// so it should be used before the slot is changed.
const KGdiObject* CObjectTable::Get(uint32_t index) const {
    if (index >= m_slots.size() || std::holds_alternative<std::monostate>(m_slots[index])) return nullptr;
    return &m_slots[index];
}

void CObjectTable::Delete(uint32_t index) {
    if (index >= m_slots.size()) return;
    m_slots[index] = std::monostate{};
    // Moves the search start back, or AddToFreeSlot would miss the slot just freed.
    m_firstFree = std::min<size_t>(m_firstFree, index);
}

// ---- device path

void CDevicePath::Push(cairo_path_data_type_t type, std::initializer_list<SPointD> points) {
    cairo_path_data_t header;
    header.header.type = type;
    header.header.length = static_cast<int>(points.size()) + 1;
    m_data.push_back(header);
    for (SPointD p : points) {
        cairo_path_data_t point;
        point.point.x = p.x;
        point.point.y = p.y;
        m_data.push_back(point);
    }
    m_points += points.size();
}

// Starts a figure; m_start is remembered so that Close can return to it.
void CDevicePath::MoveTo(SPointD p) {
    Push(CAIRO_PATH_MOVE_TO, {p});
    m_open = true;
    m_start = m_last = p;
}

void CDevicePath::LineTo(SPointD p) {
    // With no current position there is nothing to draw a line from, so the point only starts the
    // figure.
    if (m_data.empty()) {
        MoveTo(p);
        return;
    }
    // After a Close the next line opens a new figure at the last position, which is the start of
    // the closed one.
    if (!m_open) MoveTo(m_last);
    Push(CAIRO_PATH_LINE_TO, {p});
    m_last = p;
}

void CDevicePath::CurveTo(SPointD c1, SPointD c2, SPointD end) {
    // An empty path has no position to go on from, so the curve begins at its first control point.
    if (!m_open) MoveTo(m_data.empty() ? c1 : m_last);
    Push(CAIRO_PATH_CURVE_TO, {c1, c2, end});
    m_last = end;
}

// Without an open figure this does nothing, so a second Close in a row adds no element. The
// position goes back to the figure's start, as it does in cairo.
void CDevicePath::Close() {
    if (!m_open) return;
    Push(CAIRO_PATH_CLOSE_PATH, {});
    m_open = false;
    m_last = m_start;
}

void CDevicePath::Append(const CDevicePath& other, bool continueFigure) {
    // Counts entries to leave out: a leading move takes two, its header and its point. Keeping it
    // would break the open figure in two, and a later fill or join would treat the halves
    // separately.
    size_t first = 0;
    // A piece that goes on from the current position joins the open figure instead of starting one.
    if (continueFigure && m_open && !other.m_data.empty() && other.m_data[0].header.type == CAIRO_PATH_MOVE_TO)
        first = 2;
    m_data.insert(m_data.end(), other.m_data.begin() + static_cast<std::ptrdiff_t>(first), other.m_data.end());
    m_points += other.m_points;
    // An empty piece has no position of its own, so the open flag and last point must stay as they
    // are.
    if (other.m_data.empty()) return;
    if (first == 0) m_start = other.m_start;
    m_open = other.m_open;
    m_last = other.m_last;
}

void CDevicePath::Clear() { *this = CDevicePath(); }

// Steps from header to header by their lengths. Control points of curves are included, so the box
// may be larger than the curve but does not cut it, because a Bézier curve stays within the hull
// of its points.
SBoxD CDevicePath::Bounds() const {
    SBoxD box;
    for (size_t i = 0; i < m_data.size(); i += static_cast<size_t>(m_data[i].header.length))
        for (int k = 1; k < m_data[i].header.length; ++k)
            box.Add(SPointD{m_data[i + k].point.x, m_data[i + k].point.y});
    return box;
}

void CDevicePath::AddTo(cairo_t* cr) const {
    if (m_data.empty()) return;
    // Wraps the stored entries without copying. cairo's struct wants a plain pointer, but
    // cairo_append_path only reads through it.
    cairo_path_t path{CAIRO_STATUS_SUCCESS, const_cast<cairo_path_data_t*>(m_data.data()),
                      static_cast<int>(m_data.size())};
    cairo_append_path(cr, &path);
}

// ---- canvas state

CMetafileCanvas::CMetafileCanvas(cairo_t* cr, KCanvasMode mode, const cairo_matrix_t& fit, double width, double height)
    : m_cr(cr), m_mode(mode), m_fit(fit), m_width(width), m_height(height) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Without hinting, glyph shapes and advances scale evenly, so text keeps its proportions at
    // different picture sizes.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);
}

void CMetafileCanvas::SetDevice(double unitsPerMm, const SMapping& initial) {
    // A resolution that is not a positive finite number is ignored and the earlier value stays,
    // because the metric map modes multiply by it.
    if (std::isfinite(unitsPerMm) && unitsPerMm > 0) m_unitsPerMm = unitsPerMm;
    m_state.mapping = initial;
}

// Saves our state and cairo's together, since the clip exists only in cairo's. RestoreDc has to
// undo both in step.
void CMetafileCanvas::SaveDc() {
    if (m_saved.size() >= kMaxSavedStates) return;
    m_saved.push_back(m_state);
    cairo_save(m_cr);
}

void CMetafileCanvas::RestoreDc(int which) {
    const auto depth = static_cast<int64_t>(m_saved.size());
    // A negative number counts back from the newest state, a positive one names a saved level from
    // 1. With three saved, -1 pops one state, 3 pops one as well, and 1 pops all three. Zero or a
    // level that does not exist changes nothing.
    const int64_t pops = which < 0 ? -int64_t{which} : depth - which + 1;
    if (which == 0 || pops <= 0 || pops > depth) return;
    for (int64_t i = 0; i < pops; ++i) {
        m_state = std::move(m_saved.back());
        m_saved.pop_back();
        cairo_restore(m_cr);
    }
}

// Copies the object into the state, so deleting or replacing the table entry later does not affect
// what is selected. An empty slot leaves the selection alone.
void CMetafileCanvas::SelectObject(uint32_t index) {
    const KGdiObject* object = m_objects.Get(index);
    if (!object) return;
    if (const auto* pen = std::get_if<SPenSpec>(object)) m_state.pen = *pen;
    else if (const auto* brush = std::get_if<SBrushSpec>(object)) m_state.brush = *brush;
    else if (const auto* font = std::get_if<SFontSpec>(object)) m_state.font = *font;
}

void CMetafileCanvas::SelectStockObject(uint32_t stock) {
    const KGdiObject object = StockObject(stock);
    if (const auto* pen = std::get_if<SPenSpec>(&object)) m_state.pen = *pen;
    else if (const auto* brush = std::get_if<SBrushSpec>(&object)) m_state.brush = *brush;
    else if (const auto* font = std::get_if<SFontSpec>(&object)) m_state.font = *font;
}

void CMetafileCanvas::SetMapMode(int mode) {
    // Unknown modes are refused, so the previous one stays in force.
    if (mode >= kMapText && mode <= kMapAnisotropic) m_state.mapping.mode = mode;
}

// Extents count only in the two scalable modes; zero extents are refused.
void CMetafileCanvas::SetWindowExt(SPointD ext) {
    // PageMatrix divides by the window extent, so a zero must not get in here.
    if (ext.x != 0 && ext.y != 0) m_state.mapping.windowExt = ext;
}

void CMetafileCanvas::SetViewportExt(SPointD ext) {
    if (ext.x != 0 && ext.y != 0) m_state.mapping.viewportExt = ext;
}

void CMetafileCanvas::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0) return;
    const SPointD ext = m_state.mapping.windowExt;
    // Going through the setter also refuses a product of zero, for example when xNum is 0. A
    // window extent of 200 scaled by 1/2 becomes 100.
    SetWindowExt({ext.x * xNum / xDenom, ext.y * yNum / yDenom});
}

void CMetafileCanvas::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0) return;
    const SPointD ext = m_state.mapping.viewportExt;
    SetViewportExt({ext.x * xNum / xDenom, ext.y * yNum / yDenom});
}

// In cairo_matrix_multiply the first factor is applied first: the left multiply runs xform before
// the present transform, the right multiply after it.
void CMetafileCanvas::ModifyWorldTransform(const cairo_matrix_t& xform, int mode) {
    cairo_matrix_t& world = m_state.mapping.world;
    cairo_matrix_t result = world;
    switch (mode) {
    case kWorldIdentity: cairo_matrix_init_identity(&result); break;
    case kWorldLeftMultiply: cairo_matrix_multiply(&result, &xform, &world); break;
    case kWorldRightMultiply: cairo_matrix_multiply(&result, &world, &xform); break;
    case kWorldSet: result = xform; break;
    default: return;
    }
    // An unusable product is dropped and the old transform kept, so one bad record does not spoil
    // the drawing that follows.
    if (IsUsable(result)) world = result;
}

// Builds the step from page units to device units. The metric and English modes have y pointing
// up, hence the negative sy; text mode and any other value keep one unit per device unit with y
// down.
cairo_matrix_t CMetafileCanvas::PageMatrix() const {
    const SMapping& m = m_state.mapping;
    double sx = 1;
    double sy = 1;
    switch (m.mode) {
    case kMapLoMetric:
        sx = m_unitsPerMm / 10;
        sy = -sx;
        break;
    case kMapHiMetric:
        sx = m_unitsPerMm / 100;
        sy = -sx;
        break;
    case kMapLoEnglish:
        // One unit is a hundredth of an inch, 0.254 mm.
        sx = m_unitsPerMm * 0.254;
        sy = -sx;
        break;
    case kMapHiEnglish:
        sx = m_unitsPerMm * 0.0254;
        sy = -sx;
        break;
    case kMapTwips:
        // One unit is 1/1440 inch, and an inch has 25.4 mm.
        sx = m_unitsPerMm * 25.4 / 1440;
        sy = -sx;
        break;
    case kMapIsotropic:
    case kMapAnisotropic:
        sx = m.viewportExt.x / m.windowExt.x;
        sy = m.viewportExt.y / m.windowExt.y;
        if (m.mode == kMapIsotropic) {
            // Both axes take the smaller scale but keep their own direction: factors of 2 and -3
            // become 2 and -2.
            const double scale = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(scale, sx);
            sy = std::copysign(scale, sy);
        }
        break;
    default: break;
    }
    // Places the window origin on the viewport origin: with origins 50 and 10 and a scale of 2,
    // the offset is 10 - 50 * 2 = -90, so 50 lands on 10.
    return {sx, 0, 0, sy, m.viewportOrg.x - m.windowOrg.x * sx, m.viewportOrg.y - m.windowOrg.y * sy};
}

cairo_matrix_t CMetafileCanvas::LogicalToDevice() const {
    const cairo_matrix_t page = PageMatrix();
    cairo_matrix_t result;
    // The world transform comes first, then the page mapping; LogicalToPixels adds the fit to the
    // picture last. Swapping factors would apply offsets in the wrong units.
    cairo_matrix_multiply(&result, &m_state.mapping.world, &page);
    return result;
}

cairo_matrix_t CMetafileCanvas::LogicalToPixels() const {
    const cairo_matrix_t toDevice = LogicalToDevice();
    cairo_matrix_t result;
    cairo_matrix_multiply(&result, &toDevice, &m_fit);
    return result;
}

double CMetafileCanvas::PenWidthPixels(const cairo_matrix_t& toPixels) const {
    // The root of the area factor gives one average scale, so a pen has the same width in both
    // directions even when the axes differ. Scales of 2 and 8 count as 4. Thin and zero-width pens
    // are drawn one pixel wide.
    const double width = m_state.pen.width * std::sqrt(std::fabs(Determinant(toPixels)));
    return std::clamp(width, 1.0, kMaxPenPixels);
}

// ---- painting

bool CMetafileCanvas::Account(SBoxD box, size_t points) {
    if (!box.valid || m_exhausted) return false;
    if (m_mode == KCanvasMode::kMeasure) {
        m_ink.Add(box);
        return false;
    }
    // Only the part inside the picture is charged. A box wholly to the left gives a negative
    // width, which the clamp turns into 0.
    const double width = std::clamp(std::min(box.right, m_width) - std::max(box.left, 0.0), 0.0, m_width);
    const double height = std::clamp(std::min(box.bottom, m_height) - std::max(box.top, 0.0), 0.0, m_height);
    m_work += static_cast<uint64_t>(width * height) + kOperationCost + points;
    if (m_work > kBaseWork + kWorkPerPixel * static_cast<uint64_t>(m_width * m_height)) {
        // Stays set, so all later operations are refused at the top, and Render reports the file
        // as failed.
        m_exhausted = true;
        return false;
    }
    return width > 0 && height > 0;
}

// Sets both the colour and the operator for the current mix mode. False means that the mode draws
// nothing. Modes without a case of their own paint the colour normally.
bool CMetafileCanvas::SetSourceColour(COLORREF colour) {
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    switch (m_state.rop2) {
    case kRop2Nop: return false;
    case kRop2Black: colour = 0; break;
    case kRop2White: colour = RGB(255, 255, 255); break;
    case kRop2Not:
        colour = RGB(255, 255, 255);
        // The difference from white inverts each channel: 255 - 200 = 55.
        op = CAIRO_OPERATOR_DIFFERENCE;
        break;
    case kRop2XorPen: op = CAIRO_OPERATOR_DIFFERENCE; break;
    case kRop2MaskPen: op = CAIRO_OPERATOR_MULTIPLY; break;
    case kRop2MergePen: op = CAIRO_OPERATOR_LIGHTEN; break;
    default: break;
    }
    cairo_set_operator(m_cr, op);
    SetSourceRgb(m_cr, colour);
    return true;
}

// background: the pass that paints a hatch brush's background in opaque mode.
bool CMetafileCanvas::SetSourceBrush(const SBrushSpec& brush, bool background) {
    switch (brush.style) {
    case kBrushNull: return false;
    case kBrushHatched: {
        if (background) return m_state.bkMode == kBkOpaque && SetSourceColour(m_state.bkColour);
        const KSurfacePtr tile = HatchTile(brush);
        if (!tile || !SetSourceColour(brush.colour)) return false;
        // cairo takes its own reference to the tile, so it survives when our pointer goes out of
        // scope.
        cairo_set_source_surface(m_cr, tile.get(), 0, 0);
        break;
    }
    case kBrushPattern:
    case kBrushDibPattern:
    case kBrushDibPatternPt:
        // Called for the operator and the no-draw test; the black source is replaced by the
        // pattern on the next line.
        if (background || !brush.pattern || !SetSourceColour(0)) return false;
        cairo_set_source_surface(m_cr, brush.pattern.get(), 0, 0);
        break;
    default: return !background && SetSourceColour(brush.colour);
    }
    // These settings belong to the source pattern, and each new source brings a fresh one, so they
    // must follow cairo_set_source_surface.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_NEAREST);
    return true;
}

// Passes the pen's caps, joins and dashes to cairo; the width is already in pixels. Lines of one
// pixel get flat caps and mitred joins, as round ones would only blur them.
void CMetafileCanvas::SetPen(double width) {
    const SPenSpec& pen = m_state.pen;
    cairo_set_line_width(m_cr, width);
    const bool thin = width <= 1;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    if (thin || (pen.style & kPenEndCapMask) == kPenEndCapFlat) cap = CAIRO_LINE_CAP_BUTT;
    else if ((pen.style & kPenEndCapMask) == kPenEndCapSquare) cap = CAIRO_LINE_CAP_SQUARE;
    cairo_set_line_cap(m_cr, cap);
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    if (thin || (pen.style & kPenJoinMask) == kPenJoinMiter) join = CAIRO_LINE_JOIN_MITER;
    else if ((pen.style & kPenJoinMask) == kPenJoinBevel) join = CAIRO_LINE_JOIN_BEVEL;
    cairo_set_line_join(m_cr, join);
    cairo_set_miter_limit(m_cr, std::clamp(m_state.miterLimit, 1.0, 100.0));

    // Dash lengths in multiples of the pen's width (at least three pixels for thin pens).
    std::vector<double> dashes;
    switch (pen.style & kPenStyleMask) {
    case kPenDash: dashes = {3, 1}; break;
    case kPenDot: dashes = {1, 1}; break;
    case kPenDashDot: dashes = {3, 1, 1, 1}; break;
    case kPenDashDotDot: dashes = {3, 1, 1, 1, 1, 1}; break;
    case kPenAlternate: dashes = {1, 1}; break;
    default: break;
    }
    // A dash-dot pen 5 pixels wide gives 15, 5, 5, 5; a thin one gives 9, 3, 3, 3.
    const double unit = thin ? 3 : width;
    for (double& dash : dashes) dash *= unit;
    if ((pen.style & kPenStyleMask) == kPenUserStyle) {
        // User dashes are lengths in logical units, not multiples of the width, so they take the
        // same average scale as the pen.
        const double scale = std::sqrt(std::fabs(Determinant(LogicalToPixels())));
        double total = 0;
        for (double length : pen.dashes) {
            dashes.push_back(std::clamp(length * scale, 0.0, kCoordinateLimit));
            total += dashes.back();
        }
        // cairo puts the context into an error state when all dashes are zero, and everything
        // after it would fail. Patterns too short to see are drawn as a solid line.
        if (total < 1) dashes.clear();
    }
    cairo_set_dash(m_cr, dashes.data(), static_cast<int>(dashes.size()), 0);
}

void CMetafileCanvas::Paint(const CDevicePath& path, bool fill, bool stroke, bool continueFigure) {
    // Inside a path bracket shapes are collected, not painted. The points are already in pixels,
    // so later changes of the mapping do not move them.
    if (m_pathOpen) {
        m_gdiPath.Append(path, continueFigure);
        return;
    }
    const bool penVisible = (m_state.pen.style & kPenStyleMask) != kPenNull;
    stroke = stroke && penVisible;
    fill = fill && m_state.brush.style != kBrushNull;
    if ((!fill && !stroke) || path.IsEmpty()) return;
    const double penWidth = PenWidthPixels(LogicalToPixels());
    SBoxD box = path.Bounds();
    // Half of the pen lies outside the outline, so the box grows by that much. This also gives a
    // perfectly horizontal line a height to be counted with.
    if (stroke) box.Inflate(penWidth / 2);
    if (!Account(box, path.PointCount())) return;

    cairo_new_path(m_cr);
    path.AddTo(m_cr);
    if (fill) {
        cairo_set_fill_rule(m_cr,
                            m_state.fillMode == kFillWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        // The background goes first so that the hatch lines lie on top of it. The path is
        // preserved for the second pass and for the stroke.
        for (bool background : {true, false})
            if (SetSourceBrush(m_state.brush, background)) cairo_fill_preserve(m_cr);
    }
    if (stroke && SetSourceColour(m_state.pen.colour)) {
        SetPen(penWidth);
        cairo_stroke_preserve(m_cr);
    }
    // Later drawing expects an empty path and the normal operator, so neither may leak out of
    // here.
    cairo_new_path(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
}

// Starts afresh: a path left over from an earlier bracket is thrown away.
void CMetafileCanvas::BeginPath() {
    m_gdiPath.Clear();
    m_pathOpen = true;
}

void CMetafileCanvas::AbortPath() {
    m_gdiPath.Clear();
    m_pathOpen = false;
}

void CMetafileCanvas::PaintPath(bool fill, bool stroke) {
    // Has to be cleared before Paint, which would otherwise collect the path again instead of
    // painting it.
    m_pathOpen = false;
    const CDevicePath path = std::move(m_gdiPath);
    // A moved-from path is in no defined state, so it is reset before the next bracket uses it.
    m_gdiPath.Clear();
    Paint(path, fill, stroke);
}

// Paints a plain colour whatever brush and mix mode are selected, without an outline. It does not
// look at the path bracket or check the matrix; that is left to the caller.
void CMetafileCanvas::FillBox(SBoxD box, COLORREF colour, const cairo_matrix_t& toPixels) {
    CDevicePath path;
    CPathBuilder(toPixels, path).Box(box);
    if (!Account(path.Bounds(), 4)) return;
    cairo_new_path(m_cr);
    path.AddTo(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    SetSourceRgb(m_cr, colour);
    cairo_fill(m_cr);
}

// ---- clipping

void CMetafileCanvas::ClipTo(const CDevicePath& path, cairo_fill_rule_t rule) {
    if (m_mode == KCanvasMode::kMeasure) return;
    cairo_new_path(m_cr);
    path.AddTo(m_cr);
    cairo_set_fill_rule(m_cr, rule);
    cairo_clip(m_cr);
}

// The whole picture and a margin with a hole: clipping to it excludes the hole.
CDevicePath CMetafileCanvas::PictureWithHole(SBoxD hole, const cairo_matrix_t& toPixels) const {
    CDevicePath path;
    CPathBuilder(kIdentity, path).Box(SBoxD::Of({-1, -1}, {m_width + 1, m_height + 1}));
    CPathBuilder(toPixels, path).Box(hole);
    return path;
}

void CMetafileCanvas::IntersectClipRect(SBoxD box) {
    const cairo_matrix_t toPixels = LogicalToPixels();
    // With an unusable mapping the box has no place in the picture, so the clip stays as it was.
    if (!IsUsable(toPixels)) return;
    CDevicePath path;
    CPathBuilder(toPixels, path).Box(box);
    ClipTo(path, CAIRO_FILL_RULE_WINDING);
}

void CMetafileCanvas::ExcludeClipRect(SBoxD box) {
    const cairo_matrix_t toPixels = LogicalToPixels();
    if (IsUsable(toPixels)) ClipTo(PictureWithHole(box, toPixels), CAIRO_FILL_RULE_EVEN_ODD);
}

// The boxes go through m_fit alone, so they are in device units and the current mapping does not
// affect them.
void CMetafileCanvas::SelectClipRegion(const std::vector<SBoxD>& boxes, int mode) {
    if (m_mode == KCanvasMode::kMeasure) return;
    // Comes before the test for an empty list, so copying an empty list removes the clip
    // altogether.
    if (mode == kRgnCopy) cairo_reset_clip(m_cr);
    if (boxes.empty()) return;
    if (mode == kRgnDiff) {
        // Each box gets a clip of its own. In a single even-odd path, two overlapping holes would
        // make three layers, and their common part would count as inside again.
        for (const SBoxD& box : boxes) ClipTo(PictureWithHole(box, m_fit), CAIRO_FILL_RULE_EVEN_ODD);
        return;
    }
    // Other combinations would widen the clip, which cairo cannot; they keep it as it is.
    if (mode != kRgnCopy && mode != kRgnAnd) return;
    CDevicePath path;
    CPathBuilder builder(m_fit, path);
    for (const SBoxD& box : boxes) builder.Box(box);
    // The winding rule joins overlapping boxes into one area, where even-odd would cut out the
    // overlap.
    ClipTo(path, CAIRO_FILL_RULE_WINDING);
}

void CMetafileCanvas::SelectClipPath(int mode) {
    // The bracket ends and its path is used up even when measuring or when the mode is not
    // supported, so later shapes are painted again and not collected.
    m_pathOpen = false;
    const CDevicePath path = std::move(m_gdiPath);
    m_gdiPath.Clear();
    if (m_mode == KCanvasMode::kMeasure) return;
    if (mode == kRgnCopy) cairo_reset_clip(m_cr);
    if (mode != kRgnCopy && mode != kRgnAnd) return;
    // The fill mode in force now decides what counts as inside, not the one set when the path was
    // begun.
    ClipTo(path, m_state.fillMode == kFillWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

}  // namespace metafile
