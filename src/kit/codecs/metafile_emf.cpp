// Enhanced metafiles: 32-bit records, objects at the indices the records give.
#include <algorithm>
#include <cmath>

#include "kit/codecs/metafile_canvas.h"
#include "kit/codecs/metafile_records.h"

namespace metafile {

namespace {

constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr size_t kSignatureOffset = 40;
// Open reads fixed fields up to the millimetre pair at offset 80, which takes 8 bytes and ends at
// 88. The micrometre pair at offset 100 ends at 108 in the same way, which gives the next
// constant.
constexpr size_t kHeaderMinSize = 88;
constexpr size_t kHeaderWithMicrometres = 108;
constexpr size_t kRecordHeaderSize = 8;  // type, size
// Flag in the index of a select record: when it is set, the other bits number a stock object and
// not a slot of the object table.
constexpr uint32_t kStockObject = 0x80000000;
constexpr uint32_t kTextPairs = 0x2000;  // the advances come as x, y pairs
// A pen with a longer list keeps its first 16 lengths; it is not rejected.
constexpr size_t kMaxDashes = 16;
constexpr double kHundredthsPerInch = 2540;

// Record types as numbered in the file, so the values are fixed. PlayLines also relies on their
// order: its 16-bit point records all lie at kPolyBezier16 or above, and their 32-bit counterparts
// below it.
enum : uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetPixelV = 15,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetRop2 = 20,
    kSetStretchBltMode = 21,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kMoveToEx = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kScaleViewportExtEx = 31,
    kScaleWindowExtEx = 32,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kAngleArc = 41,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kCreatePalette = 49,
    kLineTo = 54,
    kArcTo = 55,
    kPolyDraw = 56,
    kSetArcDirection = 57,
    kSetMiterLimit = 58,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kAbortPath = 68,
    kExtSelectClipRgn = 75,
    kBitBlt = 76,
    kStretchBlt = 77,
    kSetDiBitsToDevice = 80,
    kStretchDiBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kPolyDraw16 = 92,
    kCreateMonoBrush = 93,
    kCreateDibPatternBrushPt = 94,
    kExtCreatePen = 95,
};

SPointD Point32(const CRecordBytes& r, size_t at) { return {double(r.S32(at)), double(r.S32(at + 4))}; }
SBoxD Box32(const CRecordBytes& r, size_t at) { return SBoxD::Of(Point32(r, at), Point32(r, at + 8)); }
// The top byte is not part of the colour and is masked off, so that equal colours compare equal.
COLORREF Colour(const CRecordBytes& r, size_t at) { return r.U32(at) & 0xFFFFFF; }

// count points of 16 or 32-bit coordinates; none when the record is too short for them.
std::vector<SPointD> Points(const CRecordBytes& r, size_t at, size_t count, bool wide) {
    std::vector<SPointD> points;
    const size_t size = wide ? 8 : 4;
    // Dividing first keeps count * size from wrapping where size_t has 32 bits: 0x20000001 wide
    // points would otherwise come out as 8 bytes and pass. It also bounds the reserve below by the
    // size of the record.
    if (count > r.Size() / size || !r.Has(at, count * size)) return points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t p = at + i * size;
        points.push_back(wide ? Point32(r, p) : SPointD{double(r.S16(p)), double(r.S16(p + 2))});
    }
    return points;
}

// The bitmap a record points at with offset and size of header, then offset and size of bits.
SDib RecordDib(const CRecordBytes& r, size_t fields) {
    // Both offsets count from the start of the record, not from these fields. A bitmap without a
    // header, or one that reaches outside the record, gives an SDib whose surface is null.
    const uint32_t headerAt = r.U32(fields);
    const uint32_t headerSize = r.U32(fields + 4);
    const uint32_t bitsAt = r.U32(fields + 8);
    const uint32_t bitsSize = r.U32(fields + 12);
    if (headerSize == 0 || !r.Has(headerAt, headerSize) || !r.Has(bitsAt, bitsSize)) return {};
    return DecodeDib(r.At(headerAt), headerSize, r.At(bitsAt), bitsSize);
}

// The file's order of the six floats is also that of cairo_matrix_t (xx, yx, xy, yy, x0, y0), so
// they are copied straight across without transposing.
cairo_matrix_t Xform(const CRecordBytes& r, size_t at) {
    return {r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20)};
}

// Reads an enhanced metafile held in memory. Open must succeed first: it checks the header and
// sets the start of the records, the table size and the scale that the other methods use. Play
// then walks the records and passes each to PlayRecord, which calls the canvas itself or hands
// groups of records to the other Play methods and CreateObject. Drawing state and objects live in
// the canvas, so the const methods change nothing here.
class CEmfReader final : public CMetafileReader {
public:
    CEmfReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Open(std::string& error);
    bool PictureSize(double dpi, double& width, double& height, std::string& error) const override;
    SBoxD Frame() const override;
    void Play(CMetafileCanvas& canvas) const override;

private:
    void PlayRecord(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const;
    void PlayLines(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const;
    void PlayText(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const;
    void PlayBitmap(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const;
    void PlayClipRegion(CMetafileCanvas& canvas, const CRecordBytes& r) const;
    void CreateObject(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const;
    // The frame in 0.01 mm, or failing that the bounds in device units, as a box of device units.
    SBoxD FrameInDeviceUnits() const;

    // Borrowed, not copied: the buffer must stay alive and unchanged for as long as the reader is
    // used.
    const uint8_t* m_data;
    size_t m_size;
    size_t m_recordsStart = 0;
    // The number of object slots Play asks for.
    uint16_t m_handles = 0;
    SBoxD m_bounds;  // device units
    SBoxD m_frame;   // 0.01 mm
    // Device units per millimetre on each axis. It stays at 1 unless the header gives positive
    // sizes, so it can be divided by without a check.
    SPointD m_unitsPerMm{1, 1};
};

bool CEmfReader::Open(std::string& error) {
    const CRecordBytes header(m_data, m_size);
    // The length test comes first, so the fields after it are looked at only when the whole
    // minimum header is there.
    if (!header.Has(0, kHeaderMinSize) || header.U32(0) != kHeader || header.U32(kSignatureOffset) != kSignature) {
        error = m_size < kHeaderMinSize ? "The EMF file is truncated" : "The EMF file's header is damaged";
        return false;
    }
    const uint32_t headerSize = header.U32(4);
    // The upper limit matters beyond the header: Play starts at this offset and computes m_size -
    // position, which would wrap round if the header could end past the data.
    if (headerSize < kHeaderMinSize || headerSize > m_size) {
        error = "The EMF file's header is damaged";
        return false;
    }
    m_recordsStart = headerSize;
    m_handles = header.U16(56);
    m_bounds = Box32(header, 8);
    m_frame = Box32(header, 24);
    // Device pixels per millimetre, from micrometres where the header has them.
    const SPointD device = Point32(header, 72);
    SPointD millimetres = Point32(header, 80);
    const SPointD micrometres = Point32(header, 100);
    // In a shorter header, offset 100 already lies in the records that follow, so the declared
    // size decides whether the pair means anything. 320000 micrometres become 320 mm, and with
    // 1280 device units across that gives 4 units per millimetre.
    if (headerSize >= kHeaderWithMicrometres && micrometres.x > 0 && micrometres.y > 0)
        millimetres = {micrometres.x / 1000, micrometres.y / 1000};
    if (device.x > 0 && device.y > 0 && millimetres.x > 0 && millimetres.y > 0)
        m_unitsPerMm = {device.x / millimetres.x, device.y / millimetres.y};
    return true;
}

SBoxD CEmfReader::FrameInDeviceUnits() const {
    // The frame is preferred and is scaled from 0.01 mm: an edge at 10000 with 4 units per
    // millimetre lands at 10000 * 4 / 100 = 400 device units.
    if (m_frame.Width() > 0 && m_frame.Height() > 0)
        return SBoxD::Of({m_frame.left * m_unitsPerMm.x / 100, m_frame.top * m_unitsPerMm.y / 100},
                         {m_frame.right * m_unitsPerMm.x / 100, m_frame.bottom * m_unitsPerMm.y / 100});
    if (m_bounds.Width() > 0 && m_bounds.Height() > 0) return m_bounds;
    // A default box has valid == false, which is how PictureSize learns that there is no size.
    return {};
}

bool CEmfReader::PictureSize(double dpi, double& width, double& height, std::string& error) const {
    const SBoxD box = FrameInDeviceUnits();
    if (!box.valid) {
        error = "The EMF file gives no picture size";
        return false;
    }
    // Device units go back to 0.01 mm, then to inches, then to pixels: 400 units at 4 per
    // millimetre are 10000 hundredths, about 3.94 inches, or about 378 pixels at 96 dpi. The
    // result is not rounded. For a frame the scale cancels out; for the fallback bounds it
    // determines the size.
    width = box.Width() / m_unitsPerMm.x * 100 / kHundredthsPerInch * dpi;
    height = box.Height() / m_unitsPerMm.y * 100 / kHundredthsPerInch * dpi;
    return true;
}

SBoxD CEmfReader::Frame() const { return FrameInDeviceUnits(); }

void CEmfReader::Play(CMetafileCanvas& canvas) const {
    // A default SMapping is text mode with no offsets and an identity world transform, the state
    // in which the first record expects to run.
    canvas.SetDevice(m_unitsPerMm.x, SMapping{});
    // Has to come before the first record: resizing empties every slot, and the create records
    // store at indices within this size.
    canvas.Objects().Resize(m_handles);
    size_t position = m_recordsStart;
    // position never exceeds m_size, because it starts at the checked header size and moves only
    // by sizes that fit. The unsigned subtraction therefore cannot wrap.
    while (m_size - position >= kRecordHeaderSize && !canvas.Exhausted()) {
        const uint32_t type = GetLe32(m_data + position);
        const uint32_t size = GetLe32(m_data + position + 4);
        // A size below 8 must end the loop, since a size of 0 would never advance it. A damaged or
        // cut-off record ends playback quietly and keeps what has been drawn so far.
        if (type == kEof || size < kRecordHeaderSize || size > m_size - position) return;
        // The slice includes the record's own type and size, so the offsets used from here on
        // count from the record's start and its fields begin at 8.
        PlayRecord(canvas, type, CRecordBytes(m_data + position, size));
        position += size;
    }
}

void CEmfReader::PlayRecord(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const {
    // A reference to the canvas's own state, so the plain attributes assigned below apply from the
    // next drawing call.
    SDcState& state = canvas.State();
    switch (type) {
    case kSaveDc: canvas.SaveDc(); break;
    case kRestoreDc: canvas.RestoreDc(r.S32(8)); break;
    case kSetMapMode: canvas.SetMapMode(r.S32(8)); break;
    case kSetWindowExtEx: canvas.SetWindowExt(Point32(r, 8)); break;
    case kSetWindowOrgEx: canvas.SetWindowOrg(Point32(r, 8)); break;
    case kSetViewportExtEx: canvas.SetViewportExt(Point32(r, 8)); break;
    case kSetViewportOrgEx: canvas.SetViewportOrg(Point32(r, 8)); break;
    case kScaleViewportExtEx: canvas.ScaleViewportExt(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case kScaleWindowExtEx: canvas.ScaleWindowExt(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case kSetWorldTransform: canvas.ModifyWorldTransform(Xform(r, 8), kWorldSet); break;
    // The six floats fill offsets 8 to 31, which puts the mode at 32. The set record above carries
    // no mode, so kWorldSet is supplied for it.
    case kModifyWorldTransform: canvas.ModifyWorldTransform(Xform(r, 8), r.S32(32)); break;
    case kSetBkMode: state.bkMode = r.S32(8); break;
    case kSetPolyFillMode: state.fillMode = r.S32(8); break;
    case kSetRop2: state.rop2 = r.S32(8); break;
    case kSetStretchBltMode: state.stretchMode = r.S32(8); break;
    case kSetTextAlign: state.textAlign = r.U32(8); break;
    case kSetTextColor: state.textColour = Colour(r, 8); break;
    case kSetBkColor: state.bkColour = Colour(r, 8); break;
    // Any value other than kArcClockwise selects counter-clockwise.
    case kSetArcDirection: state.clockwise = r.S32(8) == kArcClockwise; break;
    case kSetMiterLimit: state.miterLimit = r.U32(8); break;
    case kExcludeClipRect: canvas.ExcludeClipRect(Box32(r, 8)); break;
    case kIntersectClipRect: canvas.IntersectClipRect(Box32(r, 8)); break;
    case kExtSelectClipRgn: PlayClipRegion(canvas, r); break;
    case kSelectObject: {
        const uint32_t index = r.U32(8);
        // For example, 0x80000005 selects stock object 5, while a plain 5 selects slot 5 of the
        // object table.
        if (index & kStockObject) canvas.SelectStockObject(index & ~kStockObject);
        else canvas.SelectObject(index);
        break;
    }
    case kDeleteObject: canvas.Objects().Delete(r.U32(8)); break;
    case kCreatePen:
    case kExtCreatePen:
    case kCreateBrushIndirect:
    case kCreateMonoBrush:
    case kCreateDibPatternBrushPt:
    case kExtCreateFontIndirectW:
    case kCreatePalette: CreateObject(canvas, type, r); break;
    case kSetPixelV: canvas.SetPixel(Point32(r, 8), Colour(r, 16)); break;
    case kMoveToEx: canvas.MoveTo(Point32(r, 8)); break;
    case kLineTo: canvas.LineTo(Point32(r, 8)); break;
    case kRectangle: canvas.Rectangle(Box32(r, 8)); break;
    case kEllipse: canvas.Ellipse(Box32(r, 8)); break;
    case kRoundRect: canvas.RoundRect(Box32(r, 8), Point32(r, 24)); break;
    // The four arc records share one layout: the box at 8, then the start point at 24 and the end
    // point at 32. Only the kind differs.
    case kArc: canvas.Arc(KArcKind::kArc, Box32(r, 8), Point32(r, 24), Point32(r, 32)); break;
    case kArcTo: canvas.Arc(KArcKind::kArcTo, Box32(r, 8), Point32(r, 24), Point32(r, 32)); break;
    case kChord: canvas.Arc(KArcKind::kChord, Box32(r, 8), Point32(r, 24), Point32(r, 32)); break;
    case kPie: canvas.Arc(KArcKind::kPie, Box32(r, 8), Point32(r, 24), Point32(r, 32)); break;
    case kAngleArc: canvas.AngleArc(Point32(r, 8), r.U32(16), r.F32(20), r.F32(24)); break;
    case kBeginPath: canvas.BeginPath(); break;
    case kEndPath: canvas.EndPath(); break;
    case kAbortPath: canvas.AbortPath(); break;
    case kCloseFigure: canvas.CloseFigure(); break;
    case kFillPath: canvas.FillPath(); break;
    case kStrokePath: canvas.StrokePath(); break;
    case kStrokeAndFillPath: canvas.StrokeAndFillPath(); break;
    case kSelectClipPath: canvas.SelectClipPath(r.S32(8)); break;
    case kExtTextOutA:
    case kExtTextOutW: PlayText(canvas, type, r); break;
    case kBitBlt:
    case kStretchBlt:
    case kSetDiBitsToDevice:
    case kStretchDiBits: PlayBitmap(canvas, type, r); break;
    // Unknown types end up here as well and are dropped by the default case of PlayLines.
    default: PlayLines(canvas, type, r); break;
    }
}

// The point-list records; anything else is skipped.
void CEmfReader::PlayLines(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const {
    // For example, kPolygon (3) has 8-byte points and kPolygon16 (86) has 4-byte ones. A new point
    // record has to fit this numbering or be told apart separately.
    const bool wide = type < kPolyBezier16;
    switch (type) {
    case kPolygon:
    // The single-list records keep a bounding box at 8, which is not used, then the count at 24
    // and the points from 28. A count that does not fit the record arrives as an empty list.
    case kPolygon16: canvas.Polygon(Points(r, 28, r.U32(24), wide)); break;
    case kPolyline:
    case kPolyline16: canvas.Polyline(Points(r, 28, r.U32(24), wide), false); break;
    case kPolylineTo:
    case kPolylineTo16: canvas.Polyline(Points(r, 28, r.U32(24), wide), true); break;
    case kPolyBezier:
    case kPolyBezier16: canvas.PolyBezier(Points(r, 28, r.U32(24), wide), false); break;
    case kPolyBezierTo:
    case kPolyBezierTo16: canvas.PolyBezier(Points(r, 28, r.U32(24), wide), true); break;
    case kPolyDraw:
    case kPolyDraw16: {
        const size_t count = r.U32(24);
        const std::vector<SPointD> points = Points(r, 28, count, wide);
        // One type byte per point follows the points directly: five 16-bit points end at 28 + 5 *
        // 4 = 48. The offset is right only if all the points were read, hence the test for an
        // empty list below.
        const size_t typesAt = 28 + points.size() * (wide ? 8 : 4);
        if (points.empty() || !r.Has(typesAt, count)) return;
        canvas.PolyDraw(points, std::vector<uint8_t>(r.At(typesAt), r.At(typesAt) + count));
        break;
    }
    case kPolyPolyline:
    case kPolyPolyline16:
    case kPolyPolygon:
    case kPolyPolygon16: {
        const size_t polygons = r.U32(24);
        // Checked before the vector is allocated, so a false count cannot ask for more entries
        // than the record could hold.
        if (polygons > r.Size() / 4 || !r.Has(32, polygons * 4)) return;
        std::vector<uint32_t> counts(polygons);
        for (size_t i = 0; i < polygons; ++i) counts[i] = r.U32(32 + 4 * i);
        // The points start after the counts, so with two figures they begin at 32 + 2 * 4 = 40.
        // Offset 28 holds the total over all figures.
        const std::vector<SPointD> points = Points(r, 32 + polygons * 4, r.U32(28), wide);
        canvas.PolyFigures(points, counts, type == kPolyPolygon || type == kPolyPolygon16);
        break;
    }
    default: break;  // records that draw nothing here
    }
}

void CEmfReader::CreateObject(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const {
    CObjectTable& objects = canvas.Objects();
    // Every create record names its slot here, so objects go in with Put at that index and not
    // into the first free slot.
    const uint32_t index = r.U32(8);
    switch (type) {
    // The width is a point of which only x, at 16, counts; that is why the colour follows at 24.
    // Converting to double before fabs keeps the most negative 32-bit value from overflowing.
    case kCreatePen: objects.Put(index, SPenSpec{r.U32(12), std::fabs(double(r.S32(16))), Colour(r, 24), {}}); break;
    case kExtCreatePen: {
        SPenSpec pen{r.U32(28), std::fabs(double(r.S32(32))), Colour(r, 40), {}};
        if (!(pen.style & kPenGeometric)) pen.width = 0;  // cosmetic: one pixel
        // A pen with a null brush draws nothing. Only the low four style bits are replaced, so
        // 0x10102 becomes 0x10105 and keeps its geometric and end cap flags.
        if (r.U32(36) == kBrushNull) pen.style = (pen.style & ~kPenStyleMask) | kPenNull;
        const size_t dashes = std::min<size_t>(r.U32(48), kMaxDashes);
        // If the lengths do not fit in the record, the pen is still stored, with an empty dash
        // list, so that later records find their slot filled.
        if ((pen.style & kPenStyleMask) == kPenUserStyle && r.Has(52, dashes * 4))
            for (size_t i = 0; i < dashes; ++i) pen.dashes.push_back(r.U32(52 + 4 * i));
        objects.Put(index, pen);
        break;
    }
    case kCreateBrushIndirect: {
        const uint32_t style = r.U32(12);
        // Other styles would need a bitmap that this record does not carry, so they fall back to a
        // solid brush in the record's colour.
        const bool plain = style == kBrushSolid || style == kBrushNull || style == kBrushHatched;
        objects.Put(index, SBrushSpec{plain ? style : kBrushSolid, Colour(r, 16), r.U32(20), nullptr});
        break;
    }
    case kCreateMonoBrush:
    case kCreateDibPatternBrushPt:
        // Both records describe their bitmap from offset 16. One that cannot be read leaves the
        // pattern null, but the slot is still taken.
        objects.Put(index, SBrushSpec{kBrushDibPatternPt, 0, 0, RecordDib(r, 16).surface});
        break;
    case kExtCreateFontIndirectW: {
        SFontSpec font;
        // The font description starts at 12. The skipped fields are the width at 16 and the
        // orientation at 24; the face name is not kept either, as SFontSpec has no place for it.
        font.height = r.S32(12);
        font.escapement = r.S32(20);
        font.weight = r.S32(28);
        font.italic = r.U8(32) != 0;
        font.underline = r.U8(33) != 0;
        font.strikeout = r.U8(34) != 0;
        objects.Put(index, font);
        break;
    }
    // Palettes get here. The placeholder keeps the slot occupied, so selecting or deleting that
    // index meets an object and not an empty slot.
    default: objects.Put(index, SPlaceholder{}); break;
    }
}

void CEmfReader::PlayText(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const {
    const size_t count = r.U32(44);
    const uint32_t stringAt = r.U32(48);
    const uint32_t options = r.U32(52);
    const size_t unit = type == kExtTextOutW ? 2 : 1;
    // count is in characters, so five UTF-16 units need 10 bytes. Limiting it by the record size
    // first keeps this product and the one for the advances small.
    if (count > r.Size() || !r.Has(stringAt, count * unit)) return;
    const std::u32string text = unit == 2 ? DecodeUtf16(r.At(stringAt), count) : DecodeAnsi(r.At(stringAt), count);
    std::vector<double> advances;
    const uint32_t advancesAt = r.U32(72);
    // With pairs, only the x of each is taken and y is skipped: the third advance is then read at
    // advancesAt + 16 instead of + 8.
    const size_t step = options & kTextPairs ? 8 : 4;
    // A missing or cut-off table leaves advances empty, and the text is spaced by the font's own
    // widths.
    if (advancesAt != 0 && r.Has(advancesAt, count * step))
        for (size_t i = 0; i < count; ++i) advances.push_back(r.S32(advancesAt + i * step));
    const SBoxD rect = Box32(r, 56);
    canvas.TextOut(Point32(r, 36), text, advances, options, &rect);
}

void CEmfReader::PlayBitmap(CMetafileCanvas& canvas, uint32_t type, const CRecordBytes& r) const {
    if (type == kBitBlt || type == kStretchBlt) {
        const SPointD origin = Point32(r, 24);
        const SPointD size = Point32(r, 32);
        const uint32_t rop = r.U32(40);
        // Offset 88 is the size of the bitmap header. Zero means the record has no source, so the
        // operation involves only the brush and the destination.
        if (r.U32(88) == 0) {
            canvas.PatBlt(origin, size, rop);
            return;
        }
        const SDib dib = RecordDib(r, 84);
        const SPointD source = Point32(r, 44);
        // Only the stretching record goes on to give a source size, at 100. A plain blit copies at
        // the destination's size.
        const SPointD sourceSize = type == kStretchBlt ? Point32(r, 100) : size;
        canvas.StretchBitmap(dib, DibSourceBox(dib, source.x, source.y, sourceSize.x, sourceSize.y, false), origin,
                             size, rop);
        return;
    }
    const SPointD source = Point32(r, 32);
    const SPointD sourceSize = Point32(r, 40);
    const SDib dib = RecordDib(r, 48);
    // These two records count the source y from the bottom row of a bottom-up bitmap, unlike the
    // two above, hence true here and false there.
    const SBoxD box = DibSourceBox(dib, source.x, source.y, sourceSize.x, sourceSize.y, true);
    // Only the stretching record is read for a destination size (72) and a raster operation (68).
    // The other draws at the source's size with a plain copy.
    if (type == kStretchDiBits) canvas.StretchBitmap(dib, box, Point32(r, 24), Point32(r, 72), r.U32(68));
    else canvas.StretchBitmap(dib, box, Point32(r, 24), sourceSize, kRopSourceCopy);
}

void CEmfReader::PlayClipRegion(CMetafileCanvas& canvas, const CRecordBytes& r) const {
    constexpr size_t kRegionAt = 16;
    constexpr size_t kRegionHeaderSize = 32;
    const uint32_t dataSize = r.U32(8);
    const int mode = r.S32(12);
    std::vector<SBoxD> boxes;
    const size_t count = r.U32(kRegionAt + 8);
    const size_t rectsAt = kRegionAt + kRegionHeaderSize;
    // Three outcomes: data that fits gives its boxes, no data at all goes on with an empty list,
    // which with kRgnCopy removes the clip, and data that does not fit returns early and leaves
    // the clip as it was.
    if (dataSize >= kRegionHeaderSize && count <= r.Size() / 16 && r.Has(rectsAt, count * 16))
        for (size_t i = 0; i < count; ++i) boxes.push_back(Box32(r, rectsAt + 16 * i));
    else if (dataSize != 0) return;
    canvas.SelectClipRegion(boxes, mode);
}

}  // namespace

// Needs only the first 44 bytes, enough to recognise the format from the head of a file. Open asks
// for more, so a file accepted here can still fail there.
bool IsEmf(const uint8_t* head, size_t size) {
    return size >= kSignatureOffset + 4 && GetLe32(head) == kHeader && GetLe32(head + kSignatureOffset) == kSignature;
}

// Returns null with error set when the header is rejected. The reader keeps pointing into data,
// which the caller must keep alive.
std::unique_ptr<CMetafileReader> OpenEmf(const uint8_t* data, size_t size, std::string& error) {
    auto reader = std::make_unique<CEmfReader>(data, size);
    if (!reader->Open(error)) return nullptr;
    return reader;
}

}  // namespace metafile
