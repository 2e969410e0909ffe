/*
 * Carries EXIF metadata between a TIFF file opened with libtiff and a list of SExifField records,
 * which ExifFromFields and ExifFields turn into and out of one EXIF block. Number fields pass
 * through double in both directions: the EXIF side holds little-endian bytes with rationals as
 * integer pairs, while libtiff holds host-order values with rationals as float or double. Reading
 * collects fields from the page, then from its EXIF and GPS directories, and makes the page
 * current again. Writing takes two steps: SetPageFields fills the page's directory before it is
 * written, and WriteDirectories later adds the two directories and puts their offsets into that
 * page.
 */
#include "kit/codecs/tiff_exif.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The descriptive EXIF tags a TIFF page holds in its own directory; the others there (size,
// orientation, resolution) describe the file's pixels and are the writer's own.
constexpr uint16_t kPageTags[] = {TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE,   TIFFTAG_MODEL,    TIFFTAG_SOFTWARE,
                                  TIFFTAG_DATETIME,         TIFFTAG_ARTIST, TIFFTAG_COPYRIGHT};

// These types are copied byte for byte with no conversion. TIFF_ASCII is in neither this group nor
// IsNumber, so callers handle text on its own.
bool IsBytes(int type) { return type == TIFF_BYTE || type == TIFF_SBYTE || type == TIFF_UNDEFINED; }
// Types that can pass through double. Types outside this list and IsBytes, such as the 64-bit
// integers and directory offsets, are dropped by ReadField and WriteField.
bool IsNumber(int type) {
    switch (type) {
    case TIFF_SHORT:
    case TIFF_SSHORT:
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_FLOAT:
    case TIFF_DOUBLE: return true;
    default: return false;
    }
}
bool IsRational(int type) { return type == TIFF_RATIONAL || type == TIFF_SRATIONAL; }
// The size of one value in an EXIF field.
size_t ExifSize(int type) {
    switch (type) {
    case TIFF_SHORT:
    case TIFF_SSHORT: return 2;
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_FLOAT: return 4;
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_DOUBLE: return 8;
    // Also reached by types that IsNumber rejects, whatever their real width, so the result is
    // only meaningful for bytes, text and the types named above.
    default: return 1;
    }
}

uint32_t GetLittle32(const uint8_t* at) {
    // Each byte is widened before its shift, so a high bit in the fourth byte cannot overflow a
    // signed int. Bytes 01 02 00 00 give 513 on a host of either byte order.
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
// Appends the low bytes of the value, lowest first. Negative numbers cast to uint64_t keep their
// two's complement form: -2 with size 2 becomes FE FF.
void PutLittle(std::vector<uint8_t>& out, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An EXIF field's numbers; rationals as their quotient.
std::vector<double> ExifNumbers(const SExifField& field) {
    const size_t size = ExifSize(field.type);
    std::vector<double> numbers;
    // Bytes at the end that do not fill a whole value are ignored, so a six-byte rational gives no
    // number.
    for (size_t at = 0; at + size <= field.values.size(); at += size) {
        const uint8_t* value = field.values.data() + at;
        // Expects a type that IsNumber accepts: whatever is not two bytes wide is read as at least
        // four. For eight-byte types this is the low half of a double or the numerator of a
        // rational.
        const uint32_t low = size == 2 ? uint32_t{value[0]} | uint32_t{value[1]} << 8 : GetLittle32(value);
        switch (field.type) {
        case TIFF_SHORT:
        case TIFF_LONG: numbers.push_back(low); break;
        case TIFF_SSHORT: numbers.push_back(static_cast<int16_t>(low)); break;
        case TIFF_SLONG: numbers.push_back(static_cast<int32_t>(low)); break;
        case TIFF_FLOAT: {
            float number;
            std::memcpy(&number, &low, sizeof number);
            numbers.push_back(number);
            break;
        }
        case TIFF_DOUBLE: {
            const uint64_t bits = low | uint64_t{GetLittle32(value + 4)} << 32;
            double number;
            std::memcpy(&number, &bits, sizeof number);
            numbers.push_back(number);
            break;
        }
        case TIFF_RATIONAL:
        case TIFF_SRATIONAL: {
            const uint32_t denominator = GetLittle32(value + 4);
            // Both halves take the sign of the type, so FF FF FF FF over 3 is -1/3 as a signed
            // rational but 4294967295/3 as an unsigned one.
            const bool isSigned = field.type == TIFF_SRATIONAL;
            const double numerator = isSigned ? static_cast<double>(static_cast<int32_t>(low)) : low;
            const double divisor = isSigned ? static_cast<double>(static_cast<int32_t>(denominator)) : denominator;
            // A zero denominator gives 0, which keeps infinities and NaN out of the later
            // conversions.
            numbers.push_back(divisor != 0 ? numerator / divisor : 0.0);
            break;
        }
        default: break;
        }
    }
    return numbers;
}

// The simplest fraction within the precision libtiff kept the quotient in.
std::pair<int64_t, int64_t> Fraction(double value, bool isSigned, double precision) {
    // The largest value either part may take. The signed limit is used for both signs, so the
    // result can always be negated.
    const double limit = isSigned ? std::numeric_limits<int32_t>::max() : std::numeric_limits<uint32_t>::max();
    const bool negative = value < 0;
    const double target = std::fabs(value);
    // Written as a negated comparison so that NaN ends here as 0/1 too, along with zero and
    // negative numbers meant for an unsigned rational.
    if (!(target > 0) || (negative && !isSigned)) return {0, 1};
    // Numbers too large for the type, including infinity, become the limit over 1.
    if (target >= limit) return {negative ? -static_cast<int64_t>(limit) : static_cast<int64_t>(limit), 1};
    // Builds continued fraction terms, where p1/q1 is the latest approximation and p0/q0 the one
    // before. For 2.5 the first term 2 gives 2/1 and leaves 0.5; its inverse 2 gives
    // (2*2+1)/(2*1+0) = 5/2, which is exact and ends the loop.
    int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double rest = target;
    for (int term = 0; term < 64; ++term) {
        const double whole = std::floor(rest);
        const double p2 = whole * static_cast<double>(p1) + static_cast<double>(p0);
        const double q2 = whole * static_cast<double>(q1) + static_cast<double>(q0);
        // Checked as doubles before the casts. Stopping here keeps the previous approximation, the
        // last whose parts both fit in 32 bits.
        if (p2 > limit || q2 > limit) break;
        p0 = p1, q0 = q1;
        p1 = static_cast<int64_t>(p2), q1 = static_cast<int64_t>(q2);
        // The tolerance is relative to the number. Without it, the rounding noise in a stored
        // float would be expanded into further terms: 1/60 kept as a float stops at 1/60 instead
        // of going on to a huge fraction.
        if (std::fabs(static_cast<double>(p1) / static_cast<double>(q1) - target) <= target * precision) break;
        const double fraction = rest - whole;
        // The expansion is exact here, and the inverse below would divide by zero.
        if (fraction <= 0) break;
        rest = 1 / fraction;
    }
    if (q1 == 0) return {static_cast<int64_t>(limit), 1};
    return {negative ? -p1 : p1, q1};
}

// The reverse of ExifNumbers. The precision matters only for rationals, which Fraction has to
// rebuild from their quotient.
std::vector<uint8_t> ExifValues(const std::vector<double>& numbers, int type, double precision) {
    std::vector<uint8_t> values;
    for (const double number : numbers) {
        switch (type) {
        case TIFF_SHORT:
        case TIFF_SSHORT: PutLittle(values, static_cast<uint64_t>(std::llround(number)), 2); break;
        case TIFF_LONG:
        case TIFF_SLONG: PutLittle(values, static_cast<uint64_t>(std::llround(number)), 4); break;
        case TIFF_FLOAT: {
            const float single = static_cast<float>(number);
            uint32_t bits;
            std::memcpy(&bits, &single, sizeof bits);
            PutLittle(values, bits, 4);
            break;
        }
        case TIFF_DOUBLE: {
            uint64_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            PutLittle(values, bits, 8);
            break;
        }
        case TIFF_RATIONAL:
        case TIFF_SRATIONAL: {
            const auto [numerator, denominator] = Fraction(number, type == TIFF_SRATIONAL, precision);
            PutLittle(values, static_cast<uint64_t>(numerator), 4);
            PutLittle(values, static_cast<uint64_t>(denominator), 4);
            break;
        }
        default: break;
        }
    }
    return values;
}

// How libtiff holds one value of a field in memory: its size in bytes (rationals as float or double).
struct SStorage {
    int type;
    int size;
};

SStorage StorageOf(const TIFFField* field) {
    const int type = TIFFFieldDataType(field);
    // The width of a rational in memory varies from field to field, so libtiff is asked for it.
    // For the other number types the size in the file and in memory is the same.
    return {type, IsRational(type) ? TIFFFieldSetGetSize(field) : static_cast<int>(ExifSize(type))};
}

double StoredNumber(const uint8_t* at, SStorage storage) {
    // The argument only selects the type to read. Copying the bytes avoids any need for the
    // address to be aligned for that type.
    auto read = [at]<typename T>(T) {
        T value;
        std::memcpy(&value, at, sizeof value);
        return static_cast<double>(value);
    };
    switch (storage.type) {
    case TIFF_SHORT: return read(uint16_t{});
    case TIFF_SSHORT: return read(int16_t{});
    case TIFF_LONG: return read(uint32_t{});
    case TIFF_SLONG: return read(int32_t{});
    case TIFF_FLOAT: return read(float{});
    case TIFF_DOUBLE: return read(double{});
    // Rationals arrive here, and their storage size tells double from float.
    default: return storage.size == 8 ? read(double{}) : read(float{});
    }
}

// Appends the number in host byte order, as libtiff expects it in memory, unlike PutLittle.
// Integers are rounded and held to the range of their type, so 70000 stored as a SHORT becomes
// 65535 instead of wrapping to 4464.
void StoreNumber(double number, SStorage storage, std::vector<uint8_t>& out) {
    auto write = [&out]<typename T>(T value) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof value);
    };
    switch (storage.type) {
    case TIFF_SHORT: write(static_cast<uint16_t>(std::clamp(std::llround(number), 0LL, 0xFFFFLL))); break;
    case TIFF_SSHORT: write(static_cast<int16_t>(std::clamp(std::llround(number), -0x8000LL, 0x7FFFLL))); break;
    case TIFF_LONG: write(static_cast<uint32_t>(std::clamp(std::llround(number), 0LL, 0xFFFFFFFFLL))); break;
    case TIFF_SLONG: write(static_cast<int32_t>(std::clamp(std::llround(number), -0x80000000LL, 0x7FFFFFFFLL))); break;
    case TIFF_FLOAT: write(static_cast<float>(number)); break;
    case TIFF_DOUBLE: write(number); break;
    default:
        if (storage.size == 8) write(number);
        else write(static_cast<float>(number));
        break;
    }
}

// The current directory's value of a field as an EXIF field; false when it has none that converts.
bool ReadField(TIFF* tiff, uint32_t tag, KExifDirectory directory, SExifField& out) {
    const TIFFField* field = TIFFFieldWithTag(tiff, tag);
    if (!field) return false;
    const SStorage storage = StorageOf(field);
    const int readCount = TIFFFieldReadCount(field);
    const void* data = nullptr;
    uint32_t count = 0;
    // Eight bytes hold the widest single value libtiff can return, including 64-bit types that are
    // only turned away after the call.
    uint8_t single[8] = {};
    if (storage.type == TIFF_ASCII && !TIFFFieldPassCount(field)) {
        const char* text = nullptr;
        if (!TIFFGetField(tiff, tag, &text) || !text) return false;
        data = text;
        // The count includes the terminating zero, so an empty string still gives one byte.
        count = static_cast<uint32_t>(std::strlen(text) + 1);
    } else if (TIFFFieldPassCount(field)) {
        // libtiff writes the count through the pointer with the width set for the field, so the
        // variable must be exactly that wide.
        if (TIFFFieldSetGetCountSize(field) == 4) {
            if (!TIFFGetField(tiff, tag, &count, &data)) return false;
        } else {
            uint16_t shortCount = 0;
            if (!TIFFGetField(tiff, tag, &shortCount, &data)) return false;
            count = shortCount;
        }
    } else if (readCount == 1) {
        if (!TIFFGetField(tiff, tag, single)) return false;
        data = single;
        count = 1;
    } else if (readCount > 1) {
        if (!TIFFGetField(tiff, tag, &data)) return false;
        count = static_cast<uint32_t>(readCount);
    }
    // Fields with a variable count that libtiff does not pass match no branch above and end here,
    // with data still null.
    if (!data || count == 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    out = {directory, static_cast<uint16_t>(tag), static_cast<uint16_t>(storage.type), {}};
    if (storage.type == TIFF_ASCII || IsBytes(storage.type)) {
        out.values.assign(bytes, bytes + count);
        return true;
    }
    if (!IsNumber(storage.type)) return false;
    std::vector<double> numbers;
    for (uint32_t i = 0; i < count; ++i) numbers.push_back(StoredNumber(bytes + size_t{i} * storage.size, storage));
    // The tolerance follows the storage: a float keeps about seven digits, a double about fifteen.
    out.values = ExifValues(numbers, storage.type, storage.size == 4 ? 1e-7 : 1e-14);
    return true;
}

// Sets a field of the current directory from an EXIF field whose values convert to its type.
void WriteField(TIFF* tiff, const SExifField& exif) {
    const TIFFField* field = TIFFFindField(tiff, exif.tag, TIFF_ANY);
    // A tag that libtiff does not know in the current directory is skipped, so the right directory
    // has to be current before the call.
    if (!field || exif.values.empty()) return;
    const SStorage storage = StorageOf(field);
    if (storage.type == TIFF_ASCII) {
        if (exif.type != TIFF_ASCII) return;
        // Stops at the first zero byte, or at the end of the values if there is none. The copy
        // guarantees the terminator libtiff looks for.
        const std::string text(reinterpret_cast<const char*>(exif.values.data()),
                               strnlen(reinterpret_cast<const char*>(exif.values.data()), exif.values.size()));
        if (TIFFFieldPassCount(field))
            TIFFSetField(tiff, exif.tag, static_cast<uint32_t>(text.size() + 1), text.c_str());
        else TIFFSetField(tiff, exif.tag, text.c_str());
        return;
    }
    std::vector<uint8_t> stored;
    if (IsBytes(storage.type) && IsBytes(exif.type)) {
        stored = exif.values;
    } else if (IsNumber(storage.type) && IsNumber(exif.type)) {
        // The EXIF type may differ from libtiff's. A width of 640 held as a SHORT, bytes 80 02, is
        // read as 640.0 and stored as four bytes if libtiff keeps the field as a LONG.
        for (const double number : ExifNumbers(exif)) StoreNumber(number, storage, stored);
    } else {
        return;
    }
    // Counts values, not bytes, since libtiff multiplies by the size itself.
    const auto count = static_cast<uint32_t>(stored.size() / static_cast<size_t>(storage.size));
    const int writeCount = TIFFFieldWriteCount(field);
    if (TIFFFieldPassCount(field)) {
        // TIFFSetField takes variable arguments, so the count must have the width libtiff reads
        // for this field. A 16-bit count travels as int and is capped, because a larger one would
        // wrap to a wrong length.
        if (TIFFFieldSetGetCountSize(field) == 4) TIFFSetField(tiff, exif.tag, count, stored.data());
        else TIFFSetField(tiff, exif.tag, static_cast<int>(std::min<uint32_t>(count, 0xFFFF)), stored.data());
    } else if (writeCount == 1 && IsBytes(storage.type)) {
        TIFFSetField(tiff, exif.tag, int{stored[0]});
    } else if (writeCount == 1) {
        const double number = StoredNumber(stored.data(), storage);
        // A single value is passed directly, not by pointer, and its C type must match what
        // libtiff takes from the argument list: double for floating-point and rational fields, int
        // for the short types.
        switch (storage.type) {
        case TIFF_LONG: TIFFSetField(tiff, exif.tag, static_cast<uint32_t>(number)); break;
        case TIFF_SLONG: TIFFSetField(tiff, exif.tag, static_cast<int32_t>(number)); break;
        case TIFF_RATIONAL:
        case TIFF_SRATIONAL:
        case TIFF_FLOAT:
        case TIFF_DOUBLE: TIFFSetField(tiff, exif.tag, number); break;
        default: TIFFSetField(tiff, exif.tag, static_cast<int>(number)); break;
        }
    } else if (writeCount > 1 && count >= static_cast<uint32_t>(writeCount)) {
        // libtiff reads a fixed number of values through this pointer, so a field with fewer is
        // left out. Extra values are ignored.
        TIFFSetField(tiff, exif.tag, stored.data());
    }
}

// Lists the tags of whichever directory is current, so it must follow directly after the call that
// loads that directory. Fields that ReadField cannot convert are left out.
void ReadDirectoryFields(TIFF* tiff, KExifDirectory directory, std::vector<SExifField>& fields) {
    const int count = TIFFGetTagListCount(tiff);
    for (int i = 0; i < count; ++i) {
        SExifField field;
        if (ReadField(tiff, TIFFGetTagListEntry(tiff, i), directory, field)) fields.push_back(std::move(field));
    }
}

}  // namespace

std::vector<uint8_t> ReadTiffExif(TIFF* tiff) {
    uint64_t exifOffset = 0, gpsOffset = 0;
    TIFFGetField(tiff, TIFFTAG_EXIFIFD, &exifOffset);
    TIFFGetField(tiff, TIFFTAG_GPSIFD, &gpsOffset);
    // The page's own tags alone do not make an EXIF block: with neither directory the result is
    // empty, even if the page names a make or an artist.
    if (!exifOffset && !gpsOffset) return {};
    std::vector<SExifField> fields;
    // The orientation too, as the file gives it, like the blocks other formats carry whole.
    SExifField orientation;
    if (ReadField(tiff, TIFFTAG_ORIENTATION, KExifDirectory::kPicture, orientation))
        fields.push_back(std::move(orientation));
    for (const uint16_t tag : kPageTags) {
        SExifField field;
        if (ReadField(tiff, tag, KExifDirectory::kPicture, field)) fields.push_back(std::move(field));
    }
    // Loading the EXIF or GPS directory replaces the current one. The page's fields and both
    // offsets are therefore read before this point, and the page number is kept for the way back.
    const tdir_t page = TIFFCurrentDirectory(tiff);
    // A directory that fails to load is skipped, and the fields gathered so far are still
    // returned.
    if (exifOffset && TIFFReadEXIFDirectory(tiff, exifOffset)) ReadDirectoryFields(tiff, KExifDirectory::kExif, fields);
    if (gpsOffset && TIFFReadGPSDirectory(tiff, gpsOffset)) ReadDirectoryFields(tiff, KExifDirectory::kGps, fields);
    TIFFSetDirectory(tiff, page);
    return ExifFromFields(fields);
}

// Splits the block into fields once; the methods below only select from that list by directory.
CTiffExifWriter::CTiffExifWriter(const std::vector<uint8_t>& exif) : m_fields(ExifFields(exif)) {}

bool CTiffExifWriter::Holds(KExifDirectory directory) const {
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [directory](const SExifField& field) { return field.directory == directory; });
}

// Has to run while the page's directory is current and not yet written. Picture fields outside
// kPageTags, such as an orientation in the EXIF block, are passed over so they cannot override the
// writer's own.
void CTiffExifWriter::SetPageFields(TIFF* tiff) const {
    for (const SExifField& field : m_fields)
        if (field.directory == KExifDirectory::kPicture &&
            std::find(std::begin(kPageTags), std::end(kPageTags), field.tag) != std::end(kPageTags))
            WriteField(tiff, field);
    // Placeholders of the final size, so that the directory is rewritten where it stands.
    if (Holds(KExifDirectory::kExif)) TIFFSetField(tiff, TIFFTAG_EXIFIFD, uint64_t{0});
    if (Holds(KExifDirectory::kGps)) TIFFSetField(tiff, TIFFTAG_GPSIFD, uint64_t{0});
}

// Replaces the current directory with a new one of the given kind, fills it, writes it and reports
// where it went in offset. Afterwards no page is loaded, so the caller must select one before
// touching page fields.
bool CTiffExifWriter::WriteDirectory(TIFF* tiff, KExifDirectory directory, uint64_t& offset) const {
    // These return 0 on success in some libtiff versions and cannot fail: their result says nothing.
    if (directory == KExifDirectory::kExif) TIFFCreateEXIFDirectory(tiff);
    else TIFFCreateGPSDirectory(tiff);
    for (const SExifField& field : m_fields)
        if (field.directory == directory) WriteField(tiff, field);
    // The result is kept until the directory has been freed, which happens after a failed write as
    // well.
    const bool written = TIFFWriteCustomDirectory(tiff, &offset) != 0;
    // libtiff 4.5 keeps the directory's values when the next custom directory is created.
    TIFFFreeDirectory(tiff);
    return written;
}

// Needs the page to be in the file already, because writing the other directories discards the one
// in memory and TIFFSetDirectory loads it again by number. With neither kind of field present it
// succeeds without touching the page.
bool CTiffExifWriter::WriteDirectories(TIFF* tiff, uint16_t page) const {
    uint64_t exifOffset = 0, gpsOffset = 0;
    if (Holds(KExifDirectory::kExif) && !WriteDirectory(tiff, KExifDirectory::kExif, exifOffset)) return false;
    if (Holds(KExifDirectory::kGps) && !WriteDirectory(tiff, KExifDirectory::kGps, gpsOffset)) return false;
    if (!exifOffset && !gpsOffset) return true;
    if (!TIFFSetDirectory(tiff, page)) return false;
    // The offsets are only known once the directories are written, which is why the page comes
    // last. They take the place of the zeros from SetPageFields, so that method must have run on
    // this same page.
    if (exifOffset) TIFFSetField(tiff, TIFFTAG_EXIFIFD, exifOffset);
    if (gpsOffset) TIFFSetField(tiff, TIFFTAG_GPSIFD, gpsOffset);
    return TIFFWriteDirectory(tiff) != 0;
}
