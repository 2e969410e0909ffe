// Windows metafiles: 16-bit records, with or without the placeable header in front.
#include <algorithm>
#include <cmath>

#include "kit/codecs/metafile_canvas.h"
#include "kit/codecs/metafile_records.h"

namespace metafile {

namespace {

// Walks the 16-bit records of a Windows metafile and turns the known ones into canvas calls. Open
// reads the optional placeable header and the plain header, settles the units per inch, the
// picture box and the starting mapping, and has to succeed before the other methods are used.
// ForEachRecord is the walker shared by the window search and by playing. Frame plays the file
// onto a measuring canvas to find what it draws, and PictureSize uses that box when no placeable
// box was given. The reader keeps a plain pointer to the caller's bytes, which must outlive it.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;
constexpr uint16_t kHeaderWords = 9;
constexpr size_t kRecordHeaderSize = 6;  // size in 16-bit words (32 bits), function (16 bits)
// Stands when there is no placeable header or its units-per-inch field is 0.
constexpr double kDefaultUnitsPerInch = 1440;
// A file without a placeable header gives no physical size: its longer side gets this many points.
constexpr double kPlainLongSide = 512;

// Record function numbers. kEof ends the walk in ForEachRecord and does not reach PlayRecord.
// PlayBitmap also uses the high byte, as the number of parameter words in a blit without a bitmap.
enum : uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kSetStretchBltMode = 0x0107,
    kRestoreDc = 0x0127,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kScaleViewportExt = 0x0412,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kDibStretchBlt = 0x0B41,
    kStretchDib = 0x0F43,
};

// A point stored y first, as most records do.
SPointD PointYX(const CRecordBytes& p, size_t at) { return {double(p.S16(at + 2)), double(p.S16(at))}; }
// A box stored bottom, right, top, left.
SBoxD BoxBRTL(const CRecordBytes& p, size_t at) { return SBoxD::Of(PointYX(p, at + 4), PointYX(p, at)); }
COLORREF Colour(const CRecordBytes& p, size_t at) { return p.U32(at) & 0xFFFFFF; }

// Points stored x first, 4 bytes each. A list that does not fit gives no points at all, where
// reading field by field would have filled the rest with zeros.
std::vector<SPointD> PointsXY(const CRecordBytes& p, size_t at, size_t count) {
    std::vector<SPointD> points;
    if (!p.Has(at, count * 4)) return points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i) points.push_back({double(p.S16(at + 4 * i)), double(p.S16(at + 4 * i + 2))});
    return points;
}

class CWmfReader final : public CMetafileReader {
public:
    CWmfReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Open(std::string& error);
    bool PictureSize(double dpi, double& width, double& height, std::string& error) const override;
    SBoxD Frame() const override;
    void Play(CMetafileCanvas& canvas) const override;

private:
    // Calls visit(function, parameters) for each record until the end or a bad record size.
    template <typename Visit>
    void ForEachRecord(Visit&& visit) const;
    void FindWindow();
    void PlayRecord(CMetafileCanvas& canvas, uint16_t function, const CRecordBytes& p) const;
    void PlayText(CMetafileCanvas& canvas, uint16_t function, const CRecordBytes& p) const;
    void PlayBitmap(CMetafileCanvas& canvas, uint16_t function, const CRecordBytes& p) const;
    void CreateObject(CMetafileCanvas& canvas, uint16_t function, const CRecordBytes& p) const;

    const uint8_t* m_data;
    size_t m_size;
    size_t m_recordsStart = 0;
    uint16_t m_objectCount = 0;
    double m_unitsPerInch = kDefaultUnitsPerInch;
    // Set when the placeable header has a box with an area, not merely when the header is there.
    bool m_placeable = false;
    SBoxD m_deviceBox;  // the picture box in reference-device units, when the file gives one
    SMapping m_initial;
};

bool CWmfReader::Open(std::string& error) {
    size_t offset = 0;
    const CRecordBytes whole(m_data, m_size);
    if (whole.U32(0) == kPlaceableKey) {
        const SBoxD box =
            SBoxD::Of({double(whole.S16(6)), double(whole.S16(8))}, {double(whole.S16(10)), double(whole.S16(12))});
        // A flat box is ignored and FindWindow looks for a size instead, but the resolution field
        // and the header's length still count.
        if (box.Width() > 0 && box.Height() > 0) {
            m_placeable = true;
            m_deviceBox = SBoxD::Of({0, 0}, {box.Width(), box.Height()});
            // Window and viewport extents are equal, so one logical unit is one device unit and
            // the box's corner lands on (0, 0): for a box starting at (100, 50), the point (110,
            // 60) maps to (10, 10).
            m_initial.windowOrg = {box.left, box.top};
            m_initial.windowExt = m_initial.viewportExt = {box.Width(), box.Height()};
        }
        if (whole.U16(14) > 0) m_unitsPerInch = whole.U16(14);
        offset = kPlaceableSize;
    }
    const CRecordBytes header = whole.Slice(offset);
    if (!header.Has(0, kHeaderSize)) {
        error = "The WMF file is truncated";
        return false;
    }
    const uint16_t type = header.U16(0);
    if ((type != 1 && type != 2) || header.U16(2) != kHeaderWords) {
        error = "The WMF file's header is damaged";
        return false;
    }
    m_objectCount = header.U16(10);
    m_recordsStart = offset + kHeaderSize;
    if (!m_placeable) FindWindow();
    return true;
}

template <typename Visit>
void CWmfReader::ForEachRecord(Visit&& visit) const {
    // Open made sure the header fits, and the size check below keeps position within m_size, so
    // the subtraction can't wrap.
    size_t position = m_recordsStart;
    while (m_size - position >= kRecordHeaderSize) {
        const uint32_t words = GetLe32(m_data + position);
        const uint16_t function = GetLe16(m_data + position + 4);
        // A size under 3 words would not even cover the record's own header, and 0 would not
        // advance. A size past the end stops the walk too, so a cut-off last record is not played.
        if (function == kEof || words < kRecordHeaderSize / 2 || words > (m_size - position) / 2) return;
        const size_t bytes = size_t{words} * 2;
        // A size of 5 words is 10 bytes, of which 4 are parameters. The visitor returns false to
        // stop early.
        if (!visit(function, CRecordBytes(m_data + position + kRecordHeaderSize, bytes - kRecordHeaderSize))) return;
        position += bytes;
    }
}

// Without a placeable header the first window extent the file sets stands for the picture box.
void CWmfReader::FindWindow() {
    ForEachRecord([&](uint16_t function, const CRecordBytes& p) {
        const SPointD ext = PointYX(p, 0);
        if (function != kSetWindowExt || ext.x == 0 || ext.y == 0) return true;
        // Signs are dropped, so 1000 by -500 gives a 1000 by 500 box. The initial window extent is
        // left alone, as the record sets it when played.
        m_initial.viewportExt = {std::fabs(ext.x), std::fabs(ext.y)};
        m_deviceBox = SBoxD::Of({0, 0}, m_initial.viewportExt);
        return false;
    });
}

bool CWmfReader::PictureSize(double dpi, double& width, double& height, std::string& error) const {
    if (m_placeable) {
        // At 1440 units per inch a box 2880 wide is 2 inches, or 144 pixels at 72 dpi.
        width = m_deviceBox.Width() / m_unitsPerInch * dpi;
        height = m_deviceBox.Height() / m_unitsPerInch * dpi;
        return true;
    }
    const SBoxD box = Frame();
    if (!box.valid || box.Width() <= 0 || box.Height() <= 0) {
        error = "The WMF file gives no picture size";
        return false;
    }
    // A box of 2000 by 1000 at 72 dpi gets a scale of 0.256 and becomes 512 by 256; at 144 dpi
    // both sides double.
    const double scale = kPlainLongSide / std::max(box.Width(), box.Height()) * dpi / 72;
    width = box.Width() * scale;
    height = box.Height() * scale;
    return true;
}

// What the file draws fills the picture, however its window was set.
SBoxD CWmfReader::Frame() const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    SBoxD ink;
    {
        // The inner scope destroys the canvas before the context it was given.
        CMetafileCanvas canvas(cr, KCanvasMode::kMeasure, kIdentity, 1, 1);
        Play(canvas);
        ink = canvas.InkBounds();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // A file that draws nothing with an area falls back to the box from the header or the first
    // window extent. With neither, that box is still unset, which PictureSize tests for.
    return ink.valid && ink.Width() > 0 && ink.Height() > 0 ? ink : m_deviceBox;
}

void CWmfReader::Play(CMetafileCanvas& canvas) const {
    canvas.SetDevice(m_unitsPerInch / 25.4, m_initial);
    canvas.Objects().Resize(m_objectCount);
    ForEachRecord([&](uint16_t function, const CRecordBytes& p) {
        PlayRecord(canvas, function, p);
        return !canvas.Exhausted();
    });
}

// Many records store their parameters in the reverse order of the drawing call, which is why
// offsets often count down. Fields that a short record lacks read as 0 through CRecordBytes
// instead of the record being refused.
void CWmfReader::PlayRecord(CMetafileCanvas& canvas, uint16_t function, const CRecordBytes& p) const {
    SDcState& state = canvas.State();
    switch (function) {
    case kSaveDc: canvas.SaveDc(); break;
    case kRestoreDc: canvas.RestoreDc(p.S16(0)); break;
    case kSetBkColor: state.bkColour = Colour(p, 0); break;
    case kSetTextColor: state.textColour = Colour(p, 0); break;
    case kSetBkMode: state.bkMode = p.U16(0); break;
    case kSetPolyFillMode: state.fillMode = p.U16(0); break;
    case kSetStretchBltMode: state.stretchMode = p.U16(0); break;
    case kSetRop2: state.rop2 = p.U16(0); break;
    case kSetTextAlign: state.textAlign = p.U16(0); break;
    case kSetMapMode: canvas.SetMapMode(p.U16(0)); break;
    case kSetWindowOrg: canvas.SetWindowOrg(PointYX(p, 0)); break;
    case kSetWindowExt: canvas.SetWindowExt(PointYX(p, 0)); break;
    case kSetViewportOrg: canvas.SetViewportOrg(PointYX(p, 0)); break;
    case kSetViewportExt: canvas.SetViewportExt(PointYX(p, 0)); break;
    case kOffsetWindowOrg: {
        const SPointD by = PointYX(p, 0);
        state.mapping.windowOrg.x += by.x;
        state.mapping.windowOrg.y += by.y;
        break;
    }
    case kOffsetViewportOrg: {
        const SPointD by = PointYX(p, 0);
        state.mapping.viewportOrg.x += by.x;
        state.mapping.viewportOrg.y += by.y;
        break;
    }
    case kScaleWindowExt: canvas.ScaleWindowExt(p.S16(6), p.S16(4), p.S16(2), p.S16(0)); break;
    case kScaleViewportExt: canvas.ScaleViewportExt(p.S16(6), p.S16(4), p.S16(2), p.S16(0)); break;
    case kIntersectClipRect: canvas.IntersectClipRect(BoxBRTL(p, 0)); break;
    case kExcludeClipRect: canvas.ExcludeClipRect(BoxBRTL(p, 0)); break;
    case kMoveTo: canvas.MoveTo(PointYX(p, 0)); break;
    case kLineTo: canvas.LineTo(PointYX(p, 0)); break;
    case kRectangle: canvas.Rectangle(BoxBRTL(p, 0)); break;
    case kEllipse: canvas.Ellipse(BoxBRTL(p, 0)); break;
    case kRoundRect: canvas.RoundRect(BoxBRTL(p, 4), PointYX(p, 0)); break;
    // The end point is stored first, then the start, then the box; the same holds for chords and
    // pies.
    case kArc: canvas.Arc(KArcKind::kArc, BoxBRTL(p, 8), PointYX(p, 4), PointYX(p, 0)); break;
    case kChord: canvas.Arc(KArcKind::kChord, BoxBRTL(p, 8), PointYX(p, 4), PointYX(p, 0)); break;
    case kPie: canvas.Arc(KArcKind::kPie, BoxBRTL(p, 8), PointYX(p, 4), PointYX(p, 0)); break;
    case kPolygon: canvas.Polygon(PointsXY(p, 2, p.U16(0))); break;
    case kPolyline: canvas.Polyline(PointsXY(p, 2, p.U16(0)), false); break;
    case kPolyPolygon: {
        const size_t polygons = p.U16(0);
        std::vector<uint32_t> counts;
        size_t total = 0;
        for (size_t i = 0; i < polygons && p.Has(2 + 2 * i, 2); ++i) {
            counts.push_back(p.U16(2 + 2 * i));
            total += counts.back();
        }
        // Counts 3 and 4 put the points at offset 6 and ask for 7 of them, 28 bytes. If the record
        // is too short for its counts or points, PointsXY returns none and nothing is drawn.
        canvas.PolyFigures(PointsXY(p, 2 + 2 * polygons, total), counts, true);
        break;
    }
    case kSetPixel: canvas.SetPixel(PointYX(p, 4), Colour(p, 0)); break;
    case kPatBlt: canvas.PatBlt(PointYX(p, 8), PointYX(p, 4), p.U32(0)); break;
    case kSelectObject: canvas.SelectObject(p.U16(0)); break;
    case kDeleteObject: canvas.Objects().Delete(p.U16(0)); break;
    case kCreatePenIndirect:
    case kCreateBrushIndirect:
    case kCreateFontIndirect:
    case kDibCreatePatternBrush:
    case kCreatePatternBrush:
    case kCreatePalette:
    case kCreateRegion: CreateObject(canvas, function, p); break;
    case kTextOut:
    case kExtTextOut: PlayText(canvas, function, p); break;
    case kDibBitBlt:
    case kDibStretchBlt:
    case kStretchDib: PlayBitmap(canvas, function, p); break;
    default: break;  // records that draw nothing here
    }
}

// Later records name objects by slot number, so each creating record must fill one slot even when
// its object can't be drawn; skipping one would shift the numbers of those after it.
void CWmfReader::CreateObject(CMetafileCanvas& canvas, uint16_t function, const CRecordBytes& p) const {
    CObjectTable& objects = canvas.Objects();
    switch (function) {
    case kCreatePenIndirect:
        objects.AddToFreeSlot(SPenSpec{p.U16(0), std::fabs(double(p.S16(2))), Colour(p, 6), {}});
        break;
    case kCreateBrushIndirect: {
        const uint16_t style = p.U16(0);
        // Styles other than these three are painted as solid ones in the record's colour.
        const bool plain = style == kBrushSolid || style == kBrushNull || style == kBrushHatched;
        objects.AddToFreeSlot(SBrushSpec{plain ? style : kBrushSolid, Colour(p, 2), p.U16(6), nullptr});
        break;
    }
    case kCreateFontIndirect: {
        SFontSpec font;
        // The face name in the record is not read, since TextOut draws in the default sans-serif
        // face.
        font.height = p.S16(0);
        font.escapement = p.S16(4);
        font.weight = p.S16(8);
        font.italic = p.U8(10) != 0;
        font.underline = p.U8(11) != 0;
        font.strikeout = p.U8(12) != 0;
        objects.AddToFreeSlot(font);
        break;
    }
    case kDibCreatePatternBrush: {
        // The old bitmap form of pattern brushes is not drawn: the brush then paints nothing.
        SBrushSpec brush{kBrushPattern, 0, 0, nullptr};
        // The bitmap starts after 4 bytes; a record with nothing behind them leaves the pattern
        // null.
        if (p.U16(0) != kBrushPattern && p.Size() > 4)
            brush.pattern = DecodeDib(p.At(4), p.Size() - 4, nullptr, 0).surface;
        objects.AddToFreeSlot(brush);
        break;
    }
    case kCreatePatternBrush: objects.AddToFreeSlot(SBrushSpec{kBrushPattern, 0, 0, nullptr}); break;
    default: objects.AddToFreeSlot(SPlaceholder{}); break;
    }
}

void CWmfReader::PlayText(CMetafileCanvas& canvas, uint16_t function, const CRecordBytes& p) const {
    if (function == kTextOut) {
        const size_t length = p.U16(0);
        if (!p.Has(2, length)) return;
        // The string is padded to an even length: 5 bytes take 6, so the point is at offset 8.
        const size_t after = 2 + ((length + 1) & ~size_t{1});
        canvas.TextOut(PointYX(p, after), DecodeAnsi(p.At(2), length), {}, 0, nullptr);
        return;
    }
    const size_t length = p.U16(4);
    const uint16_t options = p.U16(6);
    size_t at = 8;
    SBoxD rect;
    // The rectangle is stored when either flag is set, and then moves the string from offset 8 to
    // 16.
    if (options & (kTextOpaque | kTextClipped)) {
        rect = SBoxD::Of({double(p.S16(8)), double(p.S16(10))}, {double(p.S16(12)), double(p.S16(14))});
        at = 16;
    }
    if (!p.Has(at, length)) return;
    std::vector<double> advances;
    const size_t spacing = at + ((length + 1) & ~size_t{1});
    // Advances may be missing; without a complete list the vector stays empty and the font spaces
    // the text.
    if (p.Has(spacing, length * 2))
        for (size_t i = 0; i < length; ++i) advances.push_back(p.S16(spacing + 2 * i));
    canvas.TextOut(PointYX(p, 0), DecodeAnsi(p.At(at), length), advances, options, rect.valid ? &rect : nullptr);
}

void CWmfReader::PlayBitmap(CMetafileCanvas& canvas, uint16_t function, const CRecordBytes& p) const {
    const uint32_t rop = p.U32(0);
    // Records of the two blit kinds without a bitmap have one more reserved word and no bitmap.
    const bool withoutBitmap = p.Size() + kRecordHeaderSize == size_t{(function >> 8) + 3u} * 2;
    if (function == kDibBitBlt) {
        // For 0x0940 the high byte is 9, so a record of (9 + 3) * 2 = 24 bytes in all has no
        // bitmap. Its reserved word sits before the size, which puts size and corner 2 bytes
        // further on than in the form with a bitmap.
        if (withoutBitmap) {
            canvas.PatBlt(PointYX(p, 14), PointYX(p, 10), rop);
            return;
        }
        const SPointD size = PointYX(p, 8);
        const SPointD source = PointYX(p, 4);
        // std::min turns a record shorter than 16 bytes into an empty bitmap; a plain subtraction
        // would wrap.
        const SDib dib = DecodeDib(p.At(16), p.Size() - std::min<size_t>(p.Size(), 16), nullptr, 0);
        canvas.StretchBitmap(dib, DibSourceBox(dib, source.x, source.y, size.x, size.y, false), PointYX(p, 12), size,
                             rop);
        return;
    }
    if (function == kDibStretchBlt && withoutBitmap) {
        canvas.PatBlt(PointYX(p, 18), PointYX(p, 14), rop);
        return;
    }
    // The stretched kinds: source size and origin, then target size and origin.
    const size_t at = function == kStretchDib ? 6 : 4;
    // kStretchDib has one more word after the raster operation, so its bitmap starts at 22 and
    // that of kDibStretchBlt at 20.
    const size_t bitmap = at + 16;
    if (!p.Has(bitmap, 1)) return;
    const SPointD sourceSize = PointYX(p, at);
    const SPointD source = PointYX(p, at + 4);
    const SDib dib = DecodeDib(p.At(bitmap), p.Size() - bitmap, nullptr, 0);
    canvas.StretchBitmap(dib,
                         DibSourceBox(dib, source.x, source.y, sourceSize.x, sourceSize.y, function == kStretchDib),
                         PointYX(p, at + 12), PointYX(p, at + 8), rop);
}

}  // namespace

// Looks at the first 4 bytes alone, so a match does not mean that Open will accept the file.
bool IsWmf(const uint8_t* head, size_t size) {
    if (size >= 4 && GetLe32(head) == kPlaceableKey) return true;
    return size >= 4 && (GetLe16(head) == 1 || GetLe16(head) == 2) && GetLe16(head + 2) == kHeaderWords;
}

std::unique_ptr<CMetafileReader> OpenWmf(const uint8_t* data, size_t size, std::string& error) {
    auto reader = std::make_unique<CWmfReader>(data, size);
    if (!reader->Open(error)) return nullptr;
    return reader;
}

}  // namespace metafile
