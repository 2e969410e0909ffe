// Text drawn with FreeType in faces found by fontconfig. Faces stay loaded once used; FreeType
// faces are not safe to share between threads, so one lock covers every use of them.
#include "kit/text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include "kit/picture.h"

namespace {

// A height of 0 asks for the default: 8 points at 96 dots per inch.
constexpr long kDefaultCharacterHeight = 11;
constexpr size_t kMaxFaceLength = 31;
// Second choice in each pattern, and the only family named when the face is empty.
constexpr const char* kFallbackFamily = "sans-serif";
// Slant given to upright faces asked for italics: about 12 degrees, in 16.16.
constexpr FT_Fixed kObliqueShear = 0x3666;
// Limits the remembered matches only; loaded faces are not counted.
constexpr size_t kMaxRememberedRequests = 256;

// Key of the remembered matches. Height is not part of it, because the same scalable file serves
// every size.
struct SFontRequest {
    std::string face;
    long weight;
    bool italic;
    // All three fields take part, so the regular, bold and italic forms of one face are remembered
    // apart.
    friend bool operator<(const SFontRequest& a, const SFontRequest& b) {
        return std::tie(a.face, a.weight, a.italic) < std::tie(b.face, b.weight, b.italic);
    }
};

// The file and face index matched to a request, with the styles the file lacks and the drawing
// must imitate.
struct SFontChoice {
    std::string path;
    int index = 0;
    bool embolden = false;
    bool oblique = false;
};

// A face set to one size, with what fontconfig says must be synthesised.
struct SSizedFace {
    FT_Face face = nullptr;
    bool embolden = false;
    bool oblique = false;
};

// Turns UTF-8 into code points. Bytes C3 A9 have a lead with one byte to follow: 3 from the lead,
// shifted by 6 and joined with 0x29, makes 0xE9.
std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const int extra = lead < 0x80           ? 0
                          : (lead >> 5) == 0x6  ? 1
                          : (lead >> 4) == 0xE  ? 2
                          : (lead >> 3) == 0x1E ? 3
                                                : -1;
        char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        // A stray continuation byte has extra -1, and a sequence cut off by the end of the text
        // fails the length test.
        bool valid = extra >= 0 && i + size_t(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        out.push_back(valid ? c : U'\uFFFD');
        // A bad sequence costs one replacement character and one byte, so decoding picks up again
        // at the very next byte.
        i += valid ? size_t(extra) + 1 : 1;
    }
    return out;
}

// A face name as a logical font holds it: at most 31 characters.
std::string ShortenFace(const std::string& face) {
    // Counts the bytes that start a character and cuts just before the 32nd of them, so no
    // multi-byte character is split.
    size_t characters = 0;
    for (size_t i = 0; i < face.size(); ++i) {
        if ((static_cast<uint8_t>(face[i]) & 0xC0) != 0x80 && characters++ == kMaxFaceLength) return face.substr(0, i);
    }
    return face;
}

// Owns the FreeType and fontconfig handles and two caches: request to file, and file to open face.
// Several requests can end at the same face, so size and synthesised styles belong to a request
// and not to the cached face.
class CFontLibrary {
public:
    // Built on first use, which the language makes safe when several threads arrive together.
    static CFontLibrary& Instance() {
        static CFontLibrary library;
        return library;
    }

    std::mutex& Lock() { return m_lock; }

    // The face for a request at a logical-font height; call with the lock held.
    bool Sized(const SFontRequest& request, long height, SSizedFace& sized, std::string& error) {
        FT_Face face = nullptr;
        SFontChoice choice;
        // The second try names no face, so a matched file that will not open or does not scale
        // still ends in the default family.
        if (!Load(request, face, choice) && !Load(SFontRequest{"", request.weight, request.italic}, face, choice)) {
            error = "No font could be loaded";
            return false;
        }
        // Height -20 asks for an em of 20 pixels, passed as 20 * 64 = 1280 in 26.6 units. Heights
        // are capped at 32767, and a width of 0 follows the height.
        const long h = height == 0 ? -kDefaultCharacterHeight : height;
        // Negative: the em (character height); positive: ascent plus descent (cell height).
        FT_Size_RequestRec size{h < 0 ? FT_SIZE_REQUEST_TYPE_NOMINAL : FT_SIZE_REQUEST_TYPE_REAL_DIM, 0,
                                std::min(std::abs(h), 0x7FFFL) * 64, 0, 0};
        // The size is state of the shared face, which may last have been used at another one, so
        // it is set on every call.
        if (FT_Request_Size(face, &size) != 0) {
            error = "The font cannot be drawn at this size";
            return false;
        }
        sized = SSizedFace{face, choice.embolden, choice.oblique};
        return true;
    }

private:
    CFontLibrary() {
        m_ready = FT_Init_FreeType(&m_library) == 0;
        m_config = FcInitLoadConfigAndFonts();
    }
    ~CFontLibrary() {
        // Faces go before the library, because closing the library also frees the faces still open
        // in it.
        for (auto& [key, face] : m_faces) FT_Done_Face(face);
        if (m_ready) FT_Done_FreeType(m_library);
        if (m_config) FcConfigDestroy(m_config);
    }

    bool Load(const SFontRequest& request, FT_Face& face, SFontChoice& choice) {
        if (!m_ready || !m_config || !Choose(request, choice)) return false;
        const auto key = std::make_pair(choice.path, choice.index);
        if (auto found = m_faces.find(key); found != m_faces.end()) {
            face = found->second;
            return true;
        }
        // A file that fails here is not kept in m_faces, so the next request for it tries again.
        if (FT_New_Face(m_library, choice.path.c_str(), choice.index, &face) != 0) return false;
        // Bitmap-only faces are refused: the slant, the emboldening and free sizing all work on
        // outlines.
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            return false;
        }
        m_faces.emplace(key, face);
        return true;
    }

    // The file fontconfig matches to a request; the default sans family stands behind every face.
    bool Choose(const SFontRequest& request, SFontChoice& choice) {
        if (auto found = m_choices.find(request); found != m_choices.end()) {
            choice = found->second;
            return true;
        }
        FcPattern* pattern = FcPatternCreate();
        // Fontconfig prefers families in the order they were added, so the requested face must
        // come before the fallback.
        if (!request.face.empty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.face.c_str()));
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFallbackFamily));
        // Weight 0 means normal, 400. The rest is held to the OpenType range and converted to
        // fontconfig's own scale, where 700 becomes FC_WEIGHT_BOLD.
        const int weight =
            FcWeightFromOpenType(int(std::clamp(request.weight == 0 ? 400L : request.weight, 1L, 1000L)));
        FcPatternAddInteger(pattern, FC_WEIGHT, weight);
        FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Fontconfig expects the configured rules and then the defaults to be filled in before a
        // match is made.
        FcConfigSubstitute(m_config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(m_config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return false;
        FcChar8* file = nullptr;
        // These values stand when the match lacks a property: the weight then counts as met, and
        // the slant as upright.
        int index = 0, matchedWeight = weight, matchedSlant = FC_SLANT_ROMAN;
        FcBool embolden = FcFalse;
        const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
        FcPatternGetInteger(match, FC_SLANT, 0, &matchedSlant);
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        if (found) {
            // The string belongs to the match, so it is copied before the match is destroyed.
            choice.path = reinterpret_cast<const char*>(file);
            choice.index = index;
            // Asking for bold and getting a regular file sets embolden; a file that is already
            // demibold or heavier is left alone unless fontconfig itself asks for it.
            choice.embolden = embolden || (weight >= FC_WEIGHT_DEMIBOLD && matchedWeight < FC_WEIGHT_DEMIBOLD);
            choice.oblique = request.italic && matchedSlant == FC_SLANT_ROMAN;
        }
        FcPatternDestroy(match);
        if (!found) return false;
        // A full map is emptied as a whole; later requests are simply matched again.
        if (m_choices.size() >= kMaxRememberedRequests) m_choices.clear();
        m_choices.emplace(request, choice);
        return true;
    }

    // Guards both maps and the state inside the faces. The methods do not take it themselves.
    std::mutex m_lock;
    bool m_ready = false;
    FT_Library m_library = nullptr;
    FcConfig* m_config = nullptr;
    std::map<SFontRequest, SFontChoice> m_choices;
    std::map<std::pair<std::string, int>, FT_Face> m_faces;
};

// Rounds 26.6 units up to whole pixels: 64 gives 1 and 65 gives 2.
long CeilPixels(FT_Pos v) { return long((v + 63) >> 6); }

// One line laid out in a face: its extent and, when rendered, the ink of its box (width +
// height by height, rows from the top, 0 where there is none).
struct STextInk {
    STextExtent extent;
    long boxWidth = 0;
    std::vector<uint8_t> coverage;
};

// Lays out and renders text with one sized face. The slant is set on the shared face for this
// object's lifetime and taken off at the end, or the next user of the face would draw slanted too.
// The SSizedFace must outlive it, and the library's lock must be held throughout.
class CTextSetter {
public:
    explicit CTextSetter(const SSizedFace& sized) : m_sized(sized) {
        // Each point moves right by about 0.21 of its height above the baseline, so a point 10
        // pixels up moves about 2.
        FT_Matrix shear{0x10000, m_sized.oblique ? kObliqueShear : 0, 0, 0x10000};
        FT_Set_Transform(m_sized.face, &shear, nullptr);
    }
    ~CTextSetter() { FT_Set_Transform(m_sized.face, nullptr, nullptr); }
    CTextSetter(const CTextSetter&) = delete;
    CTextSetter& operator=(const CTextSetter&) = delete;

    STextInk Set(const std::u32string& text, bool render, bool underline) {
        FT_Face face = m_sized.face;
        const FT_Size_Metrics& metrics = face->size->metrics;
        const long ascent = CeilPixels(metrics.ascender);
        STextInk ink;
        ink.extent.height = ascent + CeilPixels(-metrics.descender);
        // First pass: pen positions (26.6) and the width; second: the ink.
        std::vector<FT_Pos> pens;
        FT_Pos pen = 0;
        FT_UInt previous = 0;
        for (char32_t c : text) {
            const FT_UInt glyph = FT_Get_Char_Index(face, c);
            // Kerning needs two real glyphs; glyph 0 stands for a character the face lacks. It is
            // added before the pen is stored, so it moves the current glyph.
            if (previous && glyph && FT_HAS_KERNING(face)) {
                FT_Vector kerning{};
                if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kerning) == 0) pen += kerning.x;
            }
            // Stored even when the glyph fails to load, to keep pens[i] in step with text[i].
            pens.push_back(pen);
            if (LoadGlyph(glyph)) pen += face->glyph->advance.x;
            previous = glyph;
        }
        ink.extent.width = CeilPixels(pen);
        // One extra height of room on the right takes ink that leans or hangs past the last pen
        // position.
        ink.boxWidth = ink.extent.width + ink.extent.height;
        if (!render) return ink;

        ink.coverage.assign(size_t(ink.boxWidth) * size_t(ink.extent.height), 0);
        for (size_t i = 0; i < text.size(); ++i) {
            // The face has a single glyph slot, so each glyph from the first pass must be loaded
            // again. One that fails leaves its place blank.
            if (!LoadGlyph(FT_Get_Char_Index(face, text[i])) ||
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            // Adding 32 rounds the pen to the nearest pixel: 100 gives 2. bitmap_top counts up
            // from the baseline, so subtracting it from the ascent gives a row from the top.
            Blit(ink, slot->bitmap, long((pens[i] + 32) >> 6) + slot->bitmap_left, ascent - slot->bitmap_top);
        }
        if (underline) {
            // Underline position counts upward from the baseline, in font units.
            const long thickness = std::max(
                1L,
                long(std::lround(static_cast<double>(FT_MulFix(face->underline_thickness, metrics.y_scale)) / 64.0)));
            // The position is negative below the baseline, so subtracting it moves the line down.
            const long centre =
                ascent -
                long(std::lround(static_cast<double>(FT_MulFix(face->underline_position, metrics.y_scale)) / 64.0));
            // Thickness 3 around centre 20 fills rows 19 to 21. The line covers the advance width,
            // not the extra room on the right.
            for (long row = centre - thickness / 2; row < centre - thickness / 2 + thickness; ++row)
                if (row >= 0 && row < ink.extent.height)
                    std::fill_n(ink.coverage.begin() + row * ink.boxWidth, ink.extent.width, uint8_t{255});
        }
        return ink;
    }

private:
    // Bitmap strikes are skipped so that there is an outline to embolden. Each load resets the
    // slot, so the emboldening is applied anew and does not add up.
    bool LoadGlyph(FT_UInt glyph) {
        if (FT_Load_Glyph(m_sized.face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
        if (m_sized.embolden) FT_GlyphSlot_Embolden(m_sized.face->glyph);
        return true;
    }

    // Copies a glyph's coverage into the box and drops what falls outside it.
    static void Blit(STextInk& ink, const FT_Bitmap& bitmap, long left, long top) {
        for (long r = 0; r < long(bitmap.rows); ++r) {
            const long row = top + r;
            if (row < 0 || row >= ink.extent.height) continue;
            const uint8_t* source = bitmap.buffer + r * bitmap.pitch;
            for (long c = 0; c < long(bitmap.width); ++c) {
                const long column = left + c;
                if (column < 0 || column >= ink.boxWidth) continue;
                // One-bit bitmaps hold the leftmost pixel in the highest bit: column 10 is bit 5
                // of byte 1, widened to 0 or 255.
                const uint8_t value =
                    bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((source[c >> 3] >> (7 - (c & 7))) & 1) * 255 : source[c];
                uint8_t& target = ink.coverage[size_t(row * ink.boxWidth + column)];
                // Where neighbouring glyphs overlap the stronger coverage stays, so the empty
                // corner of one cannot erase the other.
                target = std::max(target, value);
            }
        }
    }

    const SSizedFace& m_sized;
};

// Finds the face, measures the text and, when asked, renders it. A failure returns false with the
// reason in error.
bool SetText(const std::string& text, const std::string& face, long height, long weight, bool italic, bool render,
             bool underline, STextInk& ink, std::string& error) {
    CFontLibrary& library = CFontLibrary::Instance();
    // Held until the return, because size, slant and glyph slot all live in the shared face. The
    // setter is declared later and so destroyed earlier, which resets the slant while the lock is
    // still held.
    std::lock_guard lock(library.Lock());
    SSizedFace sized;
    if (!library.Sized(SFontRequest{ShortenFace(face), weight, italic}, height, sized, error)) return false;
    CTextSetter setter(sized);
    const std::u32string characters = DecodeUtf8(text);
    // Measuring first gives the box size, so an oversized text is refused before its coverage is
    // allocated.
    ink = setter.Set(characters, false, underline);
    if (!render) return true;
    if (uint64_t(ink.boxWidth) * uint64_t(ink.extent.height) > MaxPixels()) {
        error = "The text is too large to draw";
        return false;
    }
    try {
        ink = setter.Set(characters, true, underline);
    } catch (const std::bad_alloc&) {
        error = "Not enough memory for the text";
        return false;
    }
    return true;
}

// Blends with rounding: 100 towards 200 by 128 gives 150. Amount 0 returns from, and 255 returns
// to, exactly.
uint8_t Mix(uint8_t from, uint8_t to, uint32_t amount) {
    return static_cast<uint8_t>((from * (255 - amount) + to * amount + 127) / 255);
}

}  // namespace

// Lays out without rendering. On failure extent is left as it was, and error may be null.
bool MeasureTextExtent(const std::string& text, const std::string& face, long height, long weight, bool italic,
                       STextExtent& extent, std::string* error) {
    STextInk ink;
    std::string reason;
    if (!SetText(text, face, height, weight, italic, false, false, ink, reason)) {
        if (error) *error = reason;
        return false;
    }
    extent = ink.extent;
    return true;
}

// Renders the text to a coverage box and blends the colour into the picture by that coverage. x is
// the left edge of the box and y its bottom row, counted from the top of the picture.
bool CPicture::DrawText(long x, long y, const std::string& text, COLORREF colour, const std::string& face, long height,
                        long weight, bool italic, bool underline, bool setAlpha) {
    if (!IsValid()) {
        SetLastError("There is no picture");
        return false;
    }
    // Nothing that far out can reach the picture, and the box arithmetic below stays exact.
    constexpr long kFar = 1L << 40;
    if (text.empty() || x < -kFar || x > kFar || y < -kFar || y > kFar) return true;
    STextInk ink;
    std::string error;
    if (!SetText(text, face, height, weight, italic, true, underline, ink, error)) {
        SetLastError(error);
        return false;
    }
    const RGBQUAD inkColour = RGBtoRGBQUAD(colour);
    // Looked up once, for all the pixels that the ink covers fully.
    const uint8_t inkIndex = m_bpp <= 8 ? GetNearestIndex(inkColour) : 0;
    // Box row r from the top lies on picture row y - (height - 1) + r from the top; only the part
    // of the box inside the picture is visited.
    const int64_t boxTop = int64_t{y} - (ink.extent.height - 1);
    // A box starting 5 rows above the picture has boxTop -5, so its first 5 rows are skipped. When
    // the box misses the picture, last is not above first and the loops do nothing.
    const long firstRow = long(std::max<int64_t>(0, -boxTop));
    const long lastRow = long(std::min<int64_t>(ink.extent.height, int64_t{m_height} - boxTop));
    const long firstColumn = long(std::max<int64_t>(0, -int64_t{x}));
    const long lastColumn = long(std::min<int64_t>(ink.boxWidth, int64_t{m_width} - x));
    for (long r = firstRow; r < lastRow; ++r) {
        // Pixel rows are counted from the bottom: in a picture 100 high, the top row is 99.
        const long row = long(int64_t{m_height} - 1 - (boxTop + r));
        for (long c = firstColumn; c < lastColumn; ++c) {
            const uint8_t amount = ink.coverage[size_t(r) * size_t(ink.boxWidth) + size_t(c)];
            const long column = x + c;
            if (amount == 0) continue;
            if (m_bpp > 8) {
                uint8_t* p = GetBits(uint32_t(row)) + column * 3;
                p[0] = Mix(p[0], inkColour.rgbBlue, amount);
                p[1] = Mix(p[1], inkColour.rgbGreen, amount);
                p[2] = Mix(p[2], inkColour.rgbRed, amount);
            } else if (amount == 255) {
                SetPixelIndex(column, row, inkIndex);
            } else {
                // A partly covered pixel is blended as a colour and then matched to the palette
                // again, so a coarse palette may give back the old entry.
                const RGBQUAD old = GetPaletteColor(GetPixelIndex(column, row));
                SetPixelIndex(column, row,
                              GetNearestIndex(RGBQUAD{Mix(old.rgbBlue, inkColour.rgbBlue, amount),
                                                      Mix(old.rgbGreen, inkColour.rgbGreen, amount),
                                                      Mix(old.rgbRed, inkColour.rgbRed, amount), 0}));
            }
            // Ink makes the picture more opaque in step with its coverage: alpha 0 under coverage
            // 128 becomes 128.
            if (setAlpha && AlphaIsValid()) AlphaSet(column, row, Mix(AlphaGet(column, row), 255, amount));
        }
    }
    return true;
}
