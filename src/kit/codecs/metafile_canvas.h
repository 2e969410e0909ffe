#pragma once
// Private to the metafile codec: a drawing context in the manner of the one the records were
// made on (mapping modes, pens, brushes, fonts, paths, clipping), painting with cairo.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "kit/kit_types.h"

namespace metafile {

// ---- values the records carry
constexpr int kMapText = 1, kMapLoMetric = 2, kMapHiMetric = 3, kMapLoEnglish = 4, kMapHiEnglish = 5, kMapTwips = 6,
              kMapIsotropic = 7, kMapAnisotropic = 8;
constexpr int kBkOpaque = 2;
constexpr int kFillAlternate = 1, kFillWinding = 2;
constexpr int kStretchHalftone = 4;
constexpr int kRop2Black = 1, kRop2Not = 6, kRop2XorPen = 7, kRop2MaskPen = 9, kRop2Nop = 11, kRop2CopyPen = 13,
              kRop2MergePen = 15, kRop2White = 16;
constexpr int kRgnAnd = 1, kRgnDiff = 4, kRgnCopy = 5;
constexpr int kArcClockwise = 2;
constexpr int kWorldIdentity = 1, kWorldLeftMultiply = 2, kWorldRightMultiply = 3, kWorldSet = 4;

constexpr uint32_t kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenDashDot = 3, kPenDashDotDot = 4, kPenNull = 5,
                   kPenInsideFrame = 6, kPenUserStyle = 7, kPenAlternate = 8;
constexpr uint32_t kPenStyleMask = 0xF, kPenEndCapMask = 0xF00, kPenEndCapSquare = 0x100, kPenEndCapFlat = 0x200,
                   kPenJoinMask = 0xF000, kPenJoinBevel = 0x1000, kPenJoinMiter = 0x2000, kPenGeometric = 0x10000;
constexpr uint32_t kBrushSolid = 0, kBrushNull = 1, kBrushHatched = 2, kBrushPattern = 3, kBrushDibPattern = 5,
                   kBrushDibPatternPt = 6;
constexpr uint32_t kHatchHorizontal = 0, kHatchVertical = 1, kHatchForwardDiagonal = 2, kHatchBackwardDiagonal = 3,
                   kHatchCross = 4, kHatchDiagonalCross = 5;
constexpr uint32_t kAlignUpdateCp = 1, kAlignRight = 2, kAlignCenter = 6, kAlignHorizontalMask = 6, kAlignBottom = 8,
                   kAlignBaseline = 24, kAlignVerticalMask = 24;
constexpr uint32_t kTextOpaque = 2, kTextClipped = 4;
constexpr uint32_t kRopSourceCopy = 0x00CC0020;
// Path point types of PolyDraw.
constexpr uint8_t kPointCloseFigure = 1, kPointLineTo = 2, kPointBezierTo = 4, kPointMoveTo = 6;

struct SPointD {
    double x = 0;
    double y = 0;
};

// A box that grows to hold what is added to it; not valid until something is.
struct SBoxD {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool valid = false;

    static SBoxD Of(SPointD a, SPointD b);  // the box with these opposite corners
    void Add(SPointD p);
    void Add(const SBoxD& box);
    void Inflate(double margin);
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    SPointD Centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

inline constexpr cairo_matrix_t kIdentity{1, 0, 0, 1, 0, 0};

// Checks a transform before cairo sees it: finite, invertible and of sane scale.
bool IsUsable(const cairo_matrix_t& m);
// A point through a transform, kept inside the range cairo can hold.
SPointD Transform(const cairo_matrix_t& m, SPointD p);
double Determinant(const cairo_matrix_t& m);
void SetSourceRgb(cairo_t* cr, COLORREF colour);

using KSurfacePtr = std::shared_ptr<cairo_surface_t>;

// A device-independent bitmap of a record as a cairo surface (rows top-down).
struct SDib {
    KSurfacePtr surface;  // null when the bitmap could not be read
    int width = 0;
    int height = 0;
    bool bottomUp = true;  // how the rows were stored
};
// header: info header and colour table; bits: the pixels, or empty when they follow the table.
SDib DecodeDib(const uint8_t* header, size_t headerSize, const uint8_t* bits, size_t bitsSize);
// A source box given by a record in pixels, as rows from the top; fromBottom: y counts from the
// bottom row of a bottom-up bitmap.
SBoxD DibSourceBox(const SDib& dib, double x, double y, double width, double height, bool fromBottom);

// Text of the records: 8-bit in the Western code page, or UTF-16.
std::u32string DecodeAnsi(const uint8_t* text, size_t length);
std::u32string DecodeUtf16(const uint8_t* text, size_t units);

// ---- drawing objects
struct SPenSpec {
    uint32_t style = kPenSolid;  // style, end cap, join and geometric flags together
    double width = 0;            // logical units; 0 draws one pixel wide
    COLORREF colour = 0;
    std::vector<double> dashes;  // user style lengths, logical units
};

struct SBrushSpec {
    uint32_t style = kBrushSolid;
    COLORREF colour = RGB(255, 255, 255);
    uint32_t hatch = 0;
    KSurfacePtr pattern;  // pattern brushes
};

struct SFontSpec {
    double height = 0;      // logical units; negative: character height, positive: cell height
    double escapement = 0;  // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
};

struct SPlaceholder {};  // palettes and regions take a slot but draw nothing
using KGdiObject = std::variant<std::monostate, SPenSpec, SBrushSpec, SFontSpec, SPlaceholder>;

// The table that object records fill and select from; its size is bounded by the file's header.
class CObjectTable {
public:
    void Resize(size_t size) {
        m_slots.assign(size, std::monostate{});
        m_firstFree = 0;
    }
    void AddToFreeSlot(KGdiObject object);  // the lowest empty slot; dropped when none is free
    void Put(uint32_t index, KGdiObject object);
    const KGdiObject* Get(uint32_t index) const;  // nullptr for empty slots and bad indices
    void Delete(uint32_t index);

private:
    std::vector<KGdiObject> m_slots;
    size_t m_firstFree = 0;  // every slot below it is taken
};

// Window, viewport and world transform.
struct SMapping {
    int mode = kMapText;
    SPointD windowOrg;
    SPointD windowExt{1, 1};
    SPointD viewportOrg;
    SPointD viewportExt{1, 1};
    cairo_matrix_t world{1, 0, 0, 1, 0, 0};
};

// What SaveDC keeps.
struct SDcState {
    SMapping mapping;
    SPenSpec pen;
    SBrushSpec brush;
    SFontSpec font;
    COLORREF textColour = 0;
    COLORREF bkColour = RGB(255, 255, 255);
    int bkMode = kBkOpaque;
    int fillMode = kFillAlternate;
    int stretchMode = 1;
    uint32_t textAlign = 0;
    int rop2 = kRop2CopyPen;
    bool clockwise = false;
    double miterLimit = 10;
    SPointD position;  // the current position, logical units
};

// A path in picture pixels, held as cairo path data.
class CDevicePath {
public:
    void MoveTo(SPointD p);
    void LineTo(SPointD p);  // from the last point; on an empty path it only moves to p
    void CurveTo(SPointD c1, SPointD c2, SPointD end);
    void Close();
    // Ends the open figure without closing it, so that the next point starts a new one.
    void EndFigure() { m_open = false; }
    // Adds other's figures; with continueFigure the first joins this path's open figure.
    void Append(const CDevicePath& other, bool continueFigure);
    void Clear();
    bool IsEmpty() const { return m_data.empty(); }
    size_t PointCount() const { return m_points; }
    SBoxD Bounds() const;
    void AddTo(cairo_t* cr) const;

private:
    void Push(cairo_path_data_type_t type, std::initializer_list<SPointD> points);
    std::vector<cairo_path_data_t> m_data;
    size_t m_points = 0;
    bool m_open = false;
    SPointD m_start;
    SPointD m_last;
};

// Builds a device path from logical coordinates.
class CPathBuilder {
public:
    CPathBuilder(const cairo_matrix_t& toPixels, CDevicePath& path) : m_toPixels(toPixels), m_path(path) {}
    void MoveTo(SPointD p) { m_path.MoveTo(Transform(m_toPixels, p)); }
    void LineTo(SPointD p) { m_path.LineTo(Transform(m_toPixels, p)); }
    void CurveTo(SPointD c1, SPointD c2, SPointD end);
    void Close() { m_path.Close(); }
    void Box(SBoxD box);  // a closed figure
    // An arc of the ellipse with this centre and radii from angle start by sweep (radians, growing
    // from the x axis towards the y axis), joined by a line to the last point when there is one.
    void EllipseArc(SPointD centre, SPointD radii, double start, double sweep);

private:
    cairo_matrix_t m_toPixels;
    CDevicePath& m_path;
};

enum class KCanvasMode {
    kDraw,
    kMeasure,  // draws nothing; collects the extent of what would be drawn, in device units
};

enum class KArcKind { kArc, kArcTo, kChord, kPie };

class CMetafileCanvas {
public:
    // Paints on cr, whose surface is width x height pixels; fit maps reference-device units onto it.
    CMetafileCanvas(cairo_t* cr, KCanvasMode mode, const cairo_matrix_t& fit, double width, double height);
    CMetafileCanvas(const CMetafileCanvas&) = delete;
    CMetafileCanvas& operator=(const CMetafileCanvas&) = delete;

    // Reference-device units per millimetre and the mapping before the first record.
    void SetDevice(double unitsPerMm, const SMapping& initial);
    SBoxD InkBounds() const { return m_ink; }
    // True when drawing stopped because the file asked for too much work.
    bool Exhausted() const { return m_exhausted; }

    // ---- state; plain attributes are set directly
    SDcState& State() { return m_state; }
    CObjectTable& Objects() { return m_objects; }
    void SaveDc();
    void RestoreDc(int which);  // negative: relative to the latest; positive: absolute
    void SelectObject(uint32_t index);
    void SelectStockObject(uint32_t stock);
    void SetMapMode(int mode);
    void SetWindowOrg(SPointD org) { m_state.mapping.windowOrg = org; }
    void SetViewportOrg(SPointD org) { m_state.mapping.viewportOrg = org; }
    void SetWindowExt(SPointD ext);
    void SetViewportExt(SPointD ext);
    void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void ModifyWorldTransform(const cairo_matrix_t& xform, int mode);

    // ---- lines and shapes, logical coordinates (metafile_shapes.cpp)
    void MoveTo(SPointD p);
    void LineTo(SPointD p);
    void Rectangle(SBoxD box);
    void RoundRect(SBoxD box, SPointD corner);
    void Ellipse(SBoxD box);
    void Arc(KArcKind kind, SBoxD box, SPointD start, SPointD end);
    void AngleArc(SPointD centre, double radius, double startDegrees, double sweepDegrees);
    void Polygon(const std::vector<SPointD>& points);
    void Polyline(const std::vector<SPointD>& points, bool fromCurrent);
    void PolyBezier(const std::vector<SPointD>& points, bool fromCurrent);
    // Figures of counts[i] points each; closed ones are filled.
    void PolyFigures(const std::vector<SPointD>& points, const std::vector<uint32_t>& counts, bool closed);
    void PolyDraw(const std::vector<SPointD>& points, const std::vector<uint8_t>& types);
    void SetPixel(SPointD p, COLORREF colour);

    // ---- paths and clipping
    void BeginPath();
    void EndPath() { m_pathOpen = false; }
    void AbortPath();
    void CloseFigure() { m_gdiPath.Close(); }
    void FillPath() { PaintPath(true, false); }
    void StrokePath() { PaintPath(false, true); }
    void StrokeAndFillPath() { PaintPath(true, true); }
    void SelectClipPath(int mode);
    void IntersectClipRect(SBoxD box);
    void ExcludeClipRect(SBoxD box);
    // A clip region given as boxes in reference-device units; none with kRgnCopy removes the clip.
    void SelectClipRegion(const std::vector<SBoxD>& boxes, int mode);

    // ---- text (metafile_text.cpp); advances in logical units, empty for the font's own
    void TextOut(SPointD reference, const std::u32string& text, const std::vector<double>& advances, uint32_t options,
                 const SBoxD* rect);

    // ---- bitmaps and raster operations (metafile_bitmap.cpp)
    // Draws the source box of a bitmap (pixels, rows from the top) onto a logical box.
    void StretchBitmap(const SDib& dib, SBoxD source, SPointD origin, SPointD size, uint32_t rop);
    void PatBlt(SPointD origin, SPointD size, uint32_t rop);

private:
    cairo_matrix_t PageMatrix() const;  // window and viewport
    cairo_matrix_t LogicalToDevice() const;
    cairo_matrix_t LogicalToPixels() const;
    double PenWidthPixels(const cairo_matrix_t& toPixels) const;
    // Counts the work of drawing into box (pixels); false when nothing should be drawn.
    bool Account(SBoxD box, size_t points);
    // Sets the colour as cairo's source through the current mix mode; false when nothing shows.
    bool SetSourceColour(COLORREF colour);
    bool SetSourceBrush(const SBrushSpec& brush, bool background);
    void SetPen(double width);
    // Fills and strokes with the current brush and pen, or adds to the path being recorded.
    void Paint(const CDevicePath& path, bool fill, bool stroke, bool continueFigure = false);
    // Builds a path through build(CPathBuilder&) in logical units and paints it.
    template <typename Build>
    void Shape(bool fill, bool stroke, bool continueFigure, Build&& build);
    SBoxD InsideFrame(SBoxD box) const;
    void PaintPath(bool fill, bool stroke);
    void ClipTo(const CDevicePath& path, cairo_fill_rule_t rule);
    // Fills a box plainly with a colour, whatever the mix mode.
    void FillBox(SBoxD box, COLORREF colour, const cairo_matrix_t& toPixels);
    CDevicePath PictureWithHole(SBoxD hole, const cairo_matrix_t& toPixels) const;

    cairo_t* m_cr;
    KCanvasMode m_mode;
    cairo_matrix_t m_fit;
    double m_width;
    double m_height;
    double m_unitsPerMm = 1;
    SDcState m_state;
    std::vector<SDcState> m_saved;
    CObjectTable m_objects;
    CDevicePath m_gdiPath;
    bool m_pathOpen = false;
    SBoxD m_ink;
    uint64_t m_work = 0;
    bool m_exhausted = false;
};

}  // namespace metafile
