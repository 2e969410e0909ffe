// Text of the metafile player: cairo's own text in the default sans-serif face.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/codecs/byte_io.h"
#include "kit/codecs/metafile_canvas.h"

namespace metafile {

namespace {

// Metrics are taken at this size and scaled: the picture's size may be beyond what fonts allow.
constexpr double kReferenceEm = 64;
// Applied when drawing and not when measuring, so the ink bounds follow the text's real size.
constexpr double kMaxEmPixels = 2048;
constexpr double kMinEm = 0.01;  // smaller text shows nothing, and cairo could not invert its size
// A font of height 0 asks for the default size: 12 points.
constexpr double kDefaultEmInches = 12.0 / 72;

// Surrogates and values past 0x10FFFF become U+FFFD, since cairo puts its context into an error
// state on invalid UTF-8. U+20AC comes out as E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text cut into pieces that each start at their own offset along the baseline (pixels).
struct STextRun {
    // pieces and offsets run in parallel, one offset per piece.
    std::vector<std::string> pieces;
    std::vector<double> offsets;
    double width = 0;
};

// Given advances, every character is placed by them; otherwise the font spaces one piece.
STextRun LayOut(cairo_t* cr, const std::u32string& text, const std::vector<double>& advances, double across,
                double em) {
    STextRun run;
    // Too short a list of advances is ignored as a whole. The unspaced branch measures with cr's
    // current font, which must be set at kReferenceEm beforehand.
    const bool spaced = advances.size() >= text.size();
    std::string whole;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0x20) {
            std::string utf8;
            AppendUtf8(utf8, text[i]);
            if (spaced) {
                run.pieces.push_back(utf8);
                run.offsets.push_back(run.width);
            } else {
                whole += utf8;
            }
        }
        // Characters below 0x20 draw nothing but still take their advance. Advances of 10 and 12
        // at 2 pixels per unit give offsets 0 and 20 and a width of 44.
        if (spaced) run.width += std::clamp(advances[i] * across, -em * 100, em * 100);
    }
    if (!spaced && !whole.empty()) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, whole.c_str(), &extents);
        run.pieces.push_back(whole);
        run.offsets.push_back(0);
        run.width = extents.x_advance / kReferenceEm * em;
    }
    return run;
}

}  // namespace

// One character per byte keeps the result in step with a record's per-byte advances.
std::u32string DecodeAnsi(const uint8_t* text, size_t length) {
    // 0x80-0x9F of the Western code page; the rest is Latin-1.
    static constexpr char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                           0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                           0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    std::u32string result;
    result.reserve(length);
    for (size_t i = 0; i < length; ++i)
        result += text[i] >= 0x80 && text[i] < 0xA0 ? kHigh[text[i] - 0x80] : char32_t{text[i]};
    return result;
}

std::u32string DecodeUtf16(const uint8_t* text, size_t units) {
    std::u32string result;
    result.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        const char32_t unit = GetLe16(text + 2 * i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            const char32_t low = GetLe16(text + 2 * i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                result += 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
                continue;
            }
        }
        result += unit;  // a lone surrogate becomes the replacement character when drawn
    }
    return result;
}

// Works in three stages: find the em size in pixels and lay the text out, place it by alignment
// and rotation, then paint background, glyphs and lines. The current position moves before the
// paint checks, so text with advances but no visible characters still moves it.
void CMetafileCanvas::TextOut(SPointD reference, const std::u32string& text, const std::vector<double>& advances,
                              uint32_t options, const SBoxD* rect) {
    const cairo_matrix_t toPixels = LogicalToPixels();
    if (m_pathOpen || !IsUsable(toPixels)) return;
    // Filled before the text is looked at, so a record with an empty string can still paint its
    // rectangle.
    if (rect && (options & kTextOpaque)) FillBox(*rect, m_state.bkColour, toPixels);

    const SFontSpec& font = m_state.font;
    cairo_select_font_face(m_cr, "sans-serif", font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(m_cr, kReferenceEm);
    cairo_font_extents_t metrics;
    cairo_font_extents(m_cr, &metrics);
    const double ascent = metrics.ascent / kReferenceEm;
    const double descent = metrics.descent / kReferenceEm;

    // Heights are logical units: negative the character height, positive the cell height.
    const double up = std::hypot(toPixels.xy, toPixels.yy);
    // 12 points as reference-device units, then scaled by the fit to the picture; at 1440 units
    // per inch that is 240 units before the fit.
    double em = kDefaultEmInches * 25.4 * m_unitsPerMm * std::sqrt(std::fabs(Determinant(m_fit)));
    // With 2 pixels per unit, a height of -12 gives an em of 24; +12 with ascent plus descent of
    // 1.2 gives 24 / 1.2 = 20.
    if (font.height < 0) em = -font.height * up;
    else if (font.height > 0 && ascent + descent > 0) em = font.height * up / (ascent + descent);
    if (m_mode == KCanvasMode::kDraw) em = std::min(em, kMaxEmPixels);
    // Written so that NaN fails too.
    if (!(em >= kMinEm) || !std::isfinite(em)) return;

    const STextRun run = LayOut(m_cr, text, advances, std::hypot(toPixels.xx, toPixels.yx), em);
    const uint32_t align = m_state.textAlign;
    const bool updateCp = (align & kAlignUpdateCp) != 0;
    double left = 0;
    if ((align & kAlignHorizontalMask) == kAlignCenter) left = -run.width / 2;
    else if ((align & kAlignHorizontalMask) == kAlignRight) left = -run.width;
    // Offset of the baseline from the reference point, in pixels downwards; the starting value
    // puts the top of the cell on the point.
    double baseline = ascent * em;
    if ((align & kAlignVerticalMask) == kAlignBaseline) baseline = 0;
    else if ((align & kAlignVerticalMask) == kAlignBottom) baseline = -descent * em;

    // Text stays upright as seen on the picture; escapement and the world transform turn it.
    const cairo_matrix_t& world = m_state.mapping.world;
    const double flip = PageMatrix().yy < 0 ? -1 : 1;
    // Escapement is in tenths of a degree counter-clockwise, while cairo's positive angles turn
    // clockwise with y down, hence the minus: 900 turns by -90 degrees. An upward y axis reverses
    // how a world rotation looks, which flip makes good.
    const double angle = flip * std::atan2(world.yx, world.xx) - font.escapement / 10 * std::numbers::pi / 180;
    const SPointD origin = Transform(toPixels, updateCp ? m_state.position : reference);
    cairo_matrix_t textToPixels;
    cairo_matrix_init_translate(&textToPixels, origin.x, origin.y);
    // Rotating after the translation turns the text about the reference point.
    cairo_matrix_rotate(&textToPixels, angle);

    if (updateCp) {
        cairo_matrix_t toLogical = toPixels;
        cairo_matrix_invert(&toLogical);
        const double end = (align & kAlignHorizontalMask) == kAlignRight ? left : left + run.width;
        // y is 0, not the baseline, so the position stays on the reference line whatever the
        // vertical alignment.
        m_state.position = Transform(toLogical, Transform(textToPixels, {end, 0}));
    }
    const SBoxD cell = SBoxD::Of({left, baseline - ascent * em}, {left + run.width, baseline + descent * em});
    CDevicePath outline;
    CPathBuilder(textToPixels, outline).Box(cell);
    // The bounds are those of the turned cell, so Account sees the pixels a rotated text covers.
    if (run.pieces.empty() || !Account(outline.Bounds(), text.size())) return;

    cairo_save(m_cr);
    if (rect && (options & kTextClipped)) {
        CDevicePath clip;
        CPathBuilder(toPixels, clip).Box(*rect);
        ClipTo(clip, CAIRO_FILL_RULE_WINDING);
    }
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    cairo_set_matrix(m_cr, &textToPixels);
    if (m_state.bkMode == kBkOpaque) {
        SetSourceRgb(m_cr, m_state.bkColour);
        cairo_rectangle(m_cr, cell.left, cell.top, cell.Width(), cell.Height());
        cairo_fill(m_cr);
    }
    SetSourceRgb(m_cr, m_state.textColour);
    // textToPixels has no scale, so em is already the size in pixels.
    cairo_set_font_size(m_cr, em);
    for (size_t i = 0; i < run.pieces.size(); ++i) {
        cairo_move_to(m_cr, left + run.offsets[i], baseline);
        cairo_show_text(m_cr, run.pieces[i].c_str());
    }
    // cairo_show_text leaves a current point behind; it is dropped before the line rectangles are
    // gathered.
    cairo_new_path(m_cr);
    const double thickness = std::max(em / 16, 1.0);
    if (font.underline) cairo_rectangle(m_cr, left, baseline + em / 8, run.width, thickness);
    if (font.strikeout) cairo_rectangle(m_cr, left, baseline - em * ascent / 3, run.width, thickness);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

}  // namespace metafile
