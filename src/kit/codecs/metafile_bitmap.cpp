// Bitmaps of the metafile player: records' device-independent bitmaps drawn through raster operations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/codecs/codec_support.h"
#include "kit/codecs/dib.h"
#include "kit/codecs/metafile_canvas.h"
#include "kit/picture.h"

namespace metafile {

namespace {

// cairo's image surfaces are no larger than this either way.
constexpr int kMaxSurfaceSide = 32767;
// Both the shortest header DecodeDib accepts and the size value that marks the old core header,
// which has no signed height.
constexpr uint32_t kCoreHeaderSize = 12;

// The middle byte of a raster operation says what it does with source, pattern and destination.
uint8_t RopIndex(uint32_t rop) { return static_cast<uint8_t>(rop >> 16); }

// The cairo operator that draws a bitmap for a raster operation; false for operations without a source.
bool SourceOperator(uint32_t rop, cairo_operator_t& op) {
    switch (RopIndex(rop)) {
    case 0x88: op = CAIRO_OPERATOR_MULTIPLY; return true;    // source and destination
    case 0xEE: op = CAIRO_OPERATOR_LIGHTEN; return true;     // source or destination
    case 0x66: op = CAIRO_OPERATOR_DIFFERENCE; return true;  // source xor destination
    case 0x00:
    case 0x55:
    case 0x5A:
    case 0xAA:
    case 0xF0:
    case 0xFF: return false;
    default: op = CAIRO_OPERATOR_OVER; return true;
    }
}

// Converts a decoded picture to a top-down surface that cairo can use as a source. Returns null
// when a side is too long or cairo cannot create the surface.
KSurfacePtr SurfaceFromPicture(const CPicture& picture) {
    const uint32_t width = picture.GetWidth();
    const uint32_t height = picture.GetHeight();
    if (width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    uint8_t* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> bgr(size_t{width} * 3);
    std::vector<uint8_t> scratch(width);
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;  // the picture's rows count from the bottom
        const uint8_t* source = picture.GetBits(y);
        // Palette rows are expanded to three bytes per pixel first, so the loop below can read
        // blue, green, red in either case.
        if (picture.GetBpp() <= 8) {
            PaletteRowToBgr(picture, y, bgr.data(), scratch.data());
            source = bgr.data();
        }
        auto* target = reinterpret_cast<uint32_t*>(pixels + size_t{row} * static_cast<size_t>(stride));
        for (uint32_t x = 0; x < width; ++x)
            target[x] =
                0xFF000000u | uint32_t{source[3 * x + 2]} << 16 | uint32_t{source[3 * x + 1]} << 8 | source[3 * x];
    }
    // The pixels were written behind cairo's back, so it must be told before the surface is used.
    cairo_surface_mark_dirty(surface);
    return KSurfacePtr(surface, cairo_surface_destroy);
}

}  // namespace

// Header and bits may lie apart in a record, so they are joined into one block that reads like a
// continuous bitmap, with the bits starting at headerSize. An empty SDib reports failure.
SDib DecodeDib(const uint8_t* header, size_t headerSize, const uint8_t* bits, size_t bitsSize) {
    std::vector<uint8_t> block(header, header + headerSize);
    block.insert(block.end(), bits, bits + bitsSize);
    CMemoryFile file(std::move(block));
    CByteReader reader(file);
    CPicture picture;
    // This length check also covers the read of the height at header + 8 further down, which needs
    // bytes 8 to 11.
    if (headerSize < kCoreHeaderSize ||
        !ReadDib(reader, bitsSize ? static_cast<int64_t>(headerSize) : -1, DibKind::kBlock, picture))
        return {};
    SDib dib;
    dib.surface = SurfaceFromPicture(picture);
    dib.width = static_cast<int>(picture.GetWidth());
    dib.height = static_cast<int>(picture.GetHeight());
    // A positive height means the rows are stored from the bottom, a negative one from the top.
    // Core headers count as bottom-up without looking at a sign.
    dib.bottomUp = GetLe32(header) == kCoreHeaderSize || static_cast<int32_t>(GetLe32(header + 8)) > 0;
    return dib;
}

// Turns a source rectangle into top-down image coordinates. In a bottom-up bitmap 100 high, y = 10
// and height = 20 give a top of 100 - 10 - 20 = 70, so rows 70 to 90. SBoxD::Of sorts the corners,
// so negative extents work as well.
SBoxD DibSourceBox(const SDib& dib, double x, double y, double width, double height, bool fromBottom) {
    const double top = fromBottom && dib.bottomUp ? dib.height - y - height : y;
    return SBoxD::Of({x, top}, {x + width, top + height});
}

// Maps the source box onto the rectangle at origin. A negative size mirrors the image, because the
// sign goes into the scale. Operations that use no source go to PatBlt, even when the bitmap could
// not be decoded.
void CMetafileCanvas::StretchBitmap(const SDib& dib, SBoxD source, SPointD origin, SPointD size, uint32_t rop) {
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    if (!SourceOperator(rop, op)) {
        PatBlt(origin, size, rop);
        return;
    }
    const double sourceWidth = source.Width();
    const double sourceHeight = source.Height();
    // The negated comparisons also turn away NaN. A zero size would give a matrix without an
    // inverse. Inside an open path bracket nothing is drawn.
    if (!dib.surface || m_pathOpen || !(sourceWidth > 0) || !(sourceHeight > 0) || size.x == 0 || size.y == 0) return;
    const cairo_matrix_t toPixels = LogicalToPixels();
    const double sx = size.x / sourceWidth;
    const double sy = size.y / sourceHeight;
    // Source 10 to 30 drawn at 100 with width 40 gives sx = 2 and an offset of 100 - 10 * 2 = 80,
    // so 10 lands on 100 and 30 on 140.
    const cairo_matrix_t imageToLogical{sx, 0, 0, sy, origin.x - source.left * sx, origin.y - source.top * sy};
    cairo_matrix_t imageToPixels;
    cairo_matrix_multiply(&imageToPixels, &imageToLogical, &toPixels);
    if (!IsUsable(imageToPixels)) return;
    CDevicePath outline;
    CPathBuilder(imageToPixels, outline).Box(source);
    // While measuring, this records the outline and returns false, so nothing below touches cairo.
    if (!Account(outline.Bounds(), 4)) return;

    // The outline is drawn in pixels and the bitmap mapped onto it, so no huge transform reaches cairo.
    cairo_matrix_t pixelsToImage = imageToPixels;
    // A cairo pattern matrix goes from the drawing to the image, hence the inverse. The IsUsable
    // check above makes sure there is one.
    cairo_matrix_invert(&pixelsToImage);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(dib.surface.get());
    cairo_pattern_set_matrix(pattern, &pixelsToImage);
    // Repeats the edge pixels outwards, so filtering at the border does not mix in transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // The determinant is the number of screen pixels per image pixel. Enlarged bitmaps keep hard
    // pixel edges unless halftone is asked for; reduced ones are smoothed.
    const bool enlarged = std::fabs(Determinant(imageToPixels)) >= 1;
    cairo_pattern_set_filter(
        pattern, enlarged && m_state.stretchMode != kStretchHalftone ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_set_source(m_cr, pattern);
    // The context holds its own reference by now, so ours can go before the fill.
    cairo_pattern_destroy(pattern);
    cairo_set_operator(m_cr, op);
    cairo_new_path(m_cr);
    outline.AddTo(m_cr);
    cairo_fill(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
}

// Fills a rectangle with black, white or the brush, or inverts it. Codes not handled here, such as
// 0xAA, which leaves the destination as it is, draw nothing.
void CMetafileCanvas::PatBlt(SPointD origin, SPointD size, uint32_t rop) {
    const cairo_matrix_t toPixels = LogicalToPixels();
    if (m_pathOpen || !IsUsable(toPixels)) return;
    const SBoxD box = SBoxD::Of(origin, {origin.x + size.x, origin.y + size.y});
    CDevicePath path;
    CPathBuilder(toPixels, path).Box(box);
    // Paint takes its mix mode and brush from m_state, so these are changed for one call and put
    // back afterwards. The two FillBox cases return before anything is changed.
    const SDcState saved = m_state;
    switch (RopIndex(rop)) {
    case 0x00: FillBox(box, RGB(0, 0, 0), toPixels); return;
    case 0xFF: FillBox(box, RGB(255, 255, 255), toPixels); return;
    case 0xF0: m_state.rop2 = kRop2CopyPen; break;  // the brush
    case 0x5A: m_state.rop2 = kRop2XorPen; break;   // the brush xor the destination
    case 0x55:                                      // the destination inverted
        m_state.rop2 = kRop2Not;
        // Inverting does not depend on the brush, yet Paint would skip the fill if the file had
        // selected a null one. The colour does not matter, as kRop2Not replaces it with white.
        m_state.brush = SBrushSpec{};
        break;
    default: return;
    }
    Paint(path, true, false);
    m_state = saved;
}

}  // namespace metafile
