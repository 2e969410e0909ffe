// JPEG through libjpeg-turbo. libjpeg reports errors by longjmp: each reader and writer keeps
// everything that must survive a jump in its members and calls setjmp in one small function.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "kit/codecs/codec.h"
#include "kit/codecs/codec_support.h"
#include "kit/metadata.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

// Progressive files can hold any number of scans; past this many they only burn time.
constexpr int kMaxScans = 1000;
constexpr size_t kStreamBufferSize = 64 * 1024;
// The most rows offered to libjpeg at once; it may deliver fewer.
constexpr int kRowsPerCall = 8;
constexpr const char* kWriteFailed = "the data could not be written";
// Serves only to leave libjpeg by the error path. The code at the jump target asks the picture
// whether a cancel was requested and then reports that instead of this text.
constexpr const char* kCancelledText = "cancelled";

// The luminance table that quality 50 scales (natural order), for estimating a file's quality.
constexpr uint16_t kStandardLuminance[DCTSIZE2] = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99,
};

// The libjpeg part must stay the first member: the callbacks get a pointer to it and cast that
// back to the whole struct. The source, destination and progress structs below rely on the same
// layout.
struct SJpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Control goes straight to the setjmp in CJpegReader::Guarded or CJpegWriter::Write without
// running destructors on the way. Code that can end up here must therefore hold no local that owns
// memory.
[[noreturn]] void JumpWithMessage(j_common_ptr info, const char* text) {
    auto* error = reinterpret_cast<SJpegError*>(info->err);
    std::snprintf(error->message, sizeof error->message, "%s", text);
    std::longjmp(error->jump, 1);
}

// Replaces libjpeg's default handler, which would end the whole process. The message is formatted
// before the jump, while the error's parameters are still in place.
[[noreturn]] void ErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<SJpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings (corrupt but readable data) are not errors: the picture loads as far as it can.
void IgnoreMessage(j_common_ptr) {}

void InstallErrorHandler(SJpegError& error, j_common_ptr info) {
    // jpeg_std_error fills in every handler, so the replacements have to follow it. All this comes
    // before the libjpeg object is created, as creation can already report an error.
    info->err = jpeg_std_error(&error.base);
    error.base.error_exit = ErrorExit;
    error.base.output_message = IgnoreMessage;
    error.message[0] = '\0';
}

// libjpeg's progress callback, carrying the picture whose progress and cancel flags it serves.
struct SJpegProgress {
    jpeg_progress_mgr base;
    CPicture* picture;
};

// Passes can differ in length, so each counts as an equal share of the whole.
void ReportPasses(j_common_ptr info) {
    const jpeg_progress_mgr& passes = *info->progress;
    // At least 1, so that an unset limit does not turn the total into 0. With 2 passes of 100
    // steps, one pass complete and the second at step 50, done is 1 * 100 + 50 = 150 of 200.
    const uint64_t limit = static_cast<uint64_t>(std::max(passes.pass_limit, 1L));
    const uint64_t done = static_cast<uint64_t>(std::max(passes.completed_passes, 0)) * limit +
                          static_cast<uint64_t>(std::clamp(passes.pass_counter, 0L, passes.pass_limit));
    const uint64_t total = static_cast<uint64_t>(std::max(passes.total_passes, 0)) * limit;
    // A false result means stop; the callback returns nothing, so jumping is its way to end the
    // work.
    if (!ReportRows(*reinterpret_cast<SJpegProgress*>(info->progress)->picture, done, total))
        JumpWithMessage(info, kCancelledText);
}

void MonitorReading(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    // Checked in the callback because libjpeg takes in all the scans of a progressive file within
    // one call, jpeg_start_decompress, which gives its caller no chance to step in.
    if (decompress->input_scan_number > kMaxScans) JumpWithMessage(info, "too many progressive scans");
    ReportPasses(info);
}

// ---- reading from a kit file

struct SJpegSource {
    jpeg_source_mgr base;
    CKitFile* file;
    bool ended;  // the data ran out before the end marker
    JOCTET buffer[kStreamBufferSize];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<SJpegSource*>(info->src);
    size_t count = source->file->Read(source->buffer, kStreamBufferSize);
    if (count == 0) {
        // A truncated file ends as if its end marker were there.
        source->ended = true;
        // libjpeg meets an ordinary end marker and finishes with what it has. The flag set above
        // lets MoreRows tell this from a marker that was really in the file.
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = count;
    // FALSE would ask libjpeg to suspend, and the row loops have no handling for that: they would
    // call again without getting any further.
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<SJpegSource*>(info->src);
    if (count <= 0) return;
    // A skip may span several buffers: 100000 bytes with 65536 at hand leave 34464 to skip after
    // the refill. Past the end of the file each refill supplies the two marker bytes, so the loop
    // still comes to an end.
    while (static_cast<size_t>(count) > source->base.bytes_in_buffer) {
        count -= static_cast<long>(source->base.bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->base.next_input_byte += count;
    source->base.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// ---- writing to a kit file

struct SJpegDestination {
    jpeg_destination_mgr base;
    CKitFile* file;
    JOCTET buffer[kStreamBufferSize];
};

// Called by libjpeg at the start, and by EmptyOutputBuffer to begin again with an empty buffer.
void InitDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<SJpegDestination*>(info->dest);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kStreamBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
    auto* destination = reinterpret_cast<SJpegDestination*>(info->dest);
    // Writes the whole buffer whatever free_in_buffer says: libjpeg calls this only when the
    // buffer is full and need not have updated its counters.
    if (!destination->file->WriteAll(destination->buffer, kStreamBufferSize))
        JumpWithMessage(reinterpret_cast<j_common_ptr>(info), kWriteFailed);
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    auto* destination = reinterpret_cast<SJpegDestination*>(info->dest);
    // Only the used part of the last buffer is written. The flush belongs here so that a late
    // write error still fails the encoding.
    const size_t count = kStreamBufferSize - destination->base.free_in_buffer;
    if (!destination->file->WriteAll(destination->buffer, count) || !destination->file->Flush())
        JumpWithMessage(reinterpret_cast<j_common_ptr>(info), kWriteFailed);
}

// ---- facts from the markers

uint8_t EstimateQuality(const jpeg_decompress_struct& info) {
    const JQUANT_TBL* table = info.quant_tbl_ptrs[0];
    // 0 stands for no estimate; a table that is present gives at least 1 through the clamp below.
    if (!table) return 0;
    double scale = 0;
    // Averages each entry's percentage of the standard one. A table at half the standard values
    // gives scale 50 and quality (200 - 50) / 2 = 75; one at double gives 200 and 5000 / 200 = 25.
    for (int i = 0; i < DCTSIZE2; ++i) scale += 100.0 * table->quantval[i] / kStandardLuminance[i];
    scale /= DCTSIZE2;
    // Inverse of the usual quality scaling: below 50 the scale is 5000 / q, above it 200 - 2q.
    const double quality = scale <= 100.0 ? (200.0 - scale) / 2.0 : 5000.0 / scale;
    return static_cast<uint8_t>(std::clamp(std::lround(quality), 1L, 100L));
}

// XMP's APP1 signature, with its terminating zero.
constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";
constexpr size_t kXmpSignatureSize = sizeof kXmpSignature;
// A marker holds at most this many bytes after its length.
constexpr size_t kMaxMarkerData = 65533;

// The length must exceed the signature, so a marker with nothing after it does not count and
// cannot keep a later one from being used.
bool StartsWith(const jpeg_saved_marker_ptr marker, const char* signature, size_t size) {
    return marker->data_length > size && std::memcmp(marker->data, signature, size) == 0;
}

// The EXIF block and XMP packet of the first APP1 markers that hold them.
SPictureMetadata ReadApp1Metadata(const jpeg_decompress_struct& info) {
    SPictureMetadata metadata;
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1) continue;
        if (metadata.exif.empty() && StartsWith(marker, kExifSignature, kExifSignatureSize))
            metadata.exif.assign(marker->data + kExifSignatureSize, marker->data + marker->data_length);
        else if (metadata.xmp.empty() && StartsWith(marker, kXmpSignature, kXmpSignatureSize))
            metadata.xmp.assign(marker->data + kXmpSignatureSize, marker->data + marker->data_length);
    }
    return metadata;
}

long DensityToDpi(uint8_t unit, uint16_t density) {
    // Unit 2 is dots per centimetre: 118 becomes 300 dots per inch.
    if (unit == 2) return std::lround(density * kCentimetresPerInch);
    return density;
}

// Decodes one file, or reads only its facts, with the libjpeg state, buffers and metadata in
// members that the destructor releases after a normal return or an error jump alike.
class CJpegReader {
public:
    CJpegReader(CKitFile& file, CPicture& picture) : m_picture(picture) {
        m_source.file = &file;
        m_source.base.init_source = InitSource;
        m_source.base.fill_input_buffer = FillInputBuffer;
        m_source.base.skip_input_data = SkipInputData;
        m_source.base.resync_to_restart = jpeg_resync_to_restart;
        m_source.base.term_source = TermSource;
        // An empty buffer makes libjpeg call FillInputBuffer for its very first byte.
        m_source.base.bytes_in_buffer = 0;
        m_source.base.next_input_byte = nullptr;
        m_progress.base.progress_monitor = MonitorReading;
        m_progress.picture = &picture;
    }
    // Harmless even if creation never took place, since m_info starts zeroed and libjpeg then
    // finds nothing to free.
    ~CJpegReader() { jpeg_destroy_decompress(&m_info); }
    // libjpeg keeps pointers to the members, and a copy would still point into the original.
    CJpegReader(const CJpegReader&) = delete;
    CJpegReader& operator=(const CJpegReader&) = delete;

    bool Read() {
        // Turning comes last because rows are stored by the size in the file; a quarter turn
        // changes width and height.
        return Guarded([this] { return ReadPixels() && ApplyOrientation(m_picture, m_orientation); });
    }

    // The facts a decoded picture would show, from the markers before the pixels. Sizes beyond the
    // kit's limits are left to the decode, which refuses them in its own words.
    KHeaderFacts ReadFacts(SPictureFacts& facts) {
        bool fits = false;
        if (!Guarded([&] {
                if (!ReadHeader()) return false;
                ReadMetadata();
                fits = m_info.image_width <= kMaxDimension && m_info.image_height <= kMaxDimension &&
                       uint64_t{m_info.image_width} * m_info.image_height <= MaxPixels();
                return true;
            }))
            return KHeaderFacts::kFailed;
        if (!fits) return KHeaderFacts::kDecodeNeeded;
        // Reports the size after turning, as Read would leave it: a 4000 x 3000 file with a
        // quarter turn shows as 3000 x 4000.
        const bool quarterTurn = TurnsAQuarter(ExifOrientation(m_metadata.exif));
        facts.width = quarterTurn ? m_info.image_height : m_info.image_width;
        facts.height = quarterTurn ? m_info.image_width : m_info.image_height;
        // The same depths that ReadPixels creates; CMYK pictures count as 24 bits because they are
        // converted.
        facts.bpp = IsGrey() ? 8 : 24;
        facts.frames = 1;
        ReadDensity(facts.xdpi, facts.ydpi);
        SetMetadataFacts(m_metadata, facts);
        return KHeaderFacts::kRead;
    }

private:
    // Runs a step that calls libjpeg, which jumps back here on errors.
    template <class Step>
    bool Guarded(Step&& step) {
        InstallErrorHandler(m_error, reinterpret_cast<j_common_ptr>(&m_info));
        // The function that calls setjmp must still be running when the jump comes, so the step is
        // called from here rather than after a return. A jump may leave a half-filled picture,
        // which is dropped before the reason is stored.
        if (setjmp(m_error.jump)) {
            m_picture.Destroy();
            if (m_picture.IsCancelRequested()) return Cancelled(m_picture);
            m_picture.SetLastError(std::string("Cannot read the JPEG file: ") + m_error.message);
            return false;
        }
        // Clears the struct except for its error handler, so source and progress are attached
        // afterwards. It also forgets earlier allocations without freeing them, so a reader is
        // good for one guarded run.
        jpeg_create_decompress(&m_info);
        m_info.src = &m_source.base;
        m_info.progress = &m_progress.base;
        return step();
    }

    bool ReadHeader() {
        // libjpeg discards application markers unless told to keep them before the header is read.
        // APP1 holds EXIF and XMP, APP2 the pieces of the colour profile; the limit of 0xFFFF
        // keeps each marker whole.
        jpeg_save_markers(&m_info, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&m_info, JPEG_APP0 + 2, 0xFFFF);
        if (jpeg_read_header(&m_info, TRUE) != JPEG_HEADER_OK) {
            m_picture.SetLastError("The JPEG file holds no picture");
            return false;
        }
        return true;
    }

    bool IsGrey() const { return m_info.jpeg_color_space == JCS_GRAYSCALE; }

    // EXIF, XMP and the profile split over APP2 markers (left out when its pieces do not fit
    // together). Kept in a member: libjpeg may jump out past any local.
    void ReadMetadata() {
        m_metadata = ReadApp1Metadata(m_info);
        JOCTET* data = nullptr;
        unsigned int size = 0;
        // On success the caller owns the block, which comes from malloc and is released with free
        // once copied.
        if (!jpeg_read_icc_profile(&m_info, &data, &size) || !data) return;
        m_metadata.icc.assign(data, data + size);
        std::free(data);
    }

    // The resolution the JFIF marker gives; the values stay as they are without one.
    void ReadDensity(long& x, long& y) const {
        // Unit 0 gives only the pixel's aspect ratio, not a resolution, and is passed over, as is
        // a density of 0 in either direction.
        if (m_info.saw_JFIF_marker && (m_info.density_unit == 1 || m_info.density_unit == 2) && m_info.X_density > 0 &&
            m_info.Y_density > 0) {
            x = DensityToDpi(m_info.density_unit, m_info.X_density);
            y = DensityToDpi(m_info.density_unit, m_info.Y_density);
        }
    }

    bool ReadPixels() {
        if (!ReadHeader()) return false;
        const bool grey = IsGrey();
        const bool cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
        // Must be set between reading the header and starting to decompress. JCS_EXT_BGR, from
        // libjpeg-turbo, matches the picture's byte order so that rows need no conversion. libjpeg
        // turns YCCK into CMYK but neither into RGB, which ReadCmykRows does.
        m_info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
        // Creating the picture first refuses oversized files before libjpeg allocates for them.
        if (!m_picture.Create(m_info.image_width, m_info.image_height, grey ? 8 : 24, FORMAT_JPG)) return false;
        if (grey) m_picture.SetGrayPalette();
        // The picture's own values go in first, as ReadDensity changes them only when the file
        // states a resolution.
        long xdpi = m_picture.GetXDPI(), ydpi = m_picture.GetYDPI();
        ReadDensity(xdpi, ydpi);
        m_picture.SetXDPI(xdpi);
        m_picture.SetYDPI(ydpi);
        m_picture.SetJpegQuality(EstimateQuality(m_info));
        m_picture.SetNumFrames(1);
        ReadMetadata();
        // Only noted here; Read applies it once all rows are in place.
        m_orientation = ExifOrientation(m_metadata.exif);
        m_picture.SetMetadata(m_metadata);

        jpeg_start_decompress(&m_info);
        if (cmyk) ReadCmykRows();
        else ReadDirectRows();
        return true;
    }

    // A file cut short in a single scan has nothing more to give: the rest stays black rather
    // than being decoded from nothing.
    bool MoreRows() {
        // With several scans libjpeg has already taken in all the data before the first row, so a
        // file cut short still yields every row at the quality reached. With a single scan, rows
        // are decoded as the data arrives and the end of the data ends them.
        return m_info.output_scanline < m_info.output_height && !(m_source.ended && !jpeg_has_multiple_scans(&m_info));
    }

    // Rows land straight in the picture, bottom-up.
    void ReadDirectRows() {
        const uint32_t height = m_info.output_height;
        JSAMPROW rows[kRowsPerCall];
        while (MoreRows()) {
            const uint32_t first = m_info.output_scanline;
            const uint32_t count = std::min<uint32_t>(kRowsPerCall, height - first);
            // With 100 rows and 16 already read, the next one goes to y 83 and those after it to
            // 82, 81 and so on.
            for (uint32_t i = 0; i < count; ++i) rows[i] = m_picture.GetBits(height - 1 - first - i);
            // It may deliver fewer rows than asked; the loop reads output_scanline again and works
            // out the pointers afresh.
            jpeg_read_scanlines(&m_info, rows, count);
        }
    }

    void ReadCmykRows() {
        const uint32_t width = m_info.output_width, height = m_info.output_height;
        // Adobe writes the inks inverted (0 = full ink).
        const bool inverted = m_info.saw_Adobe_marker;
        m_row.resize(size_t{width} * 4);
        JSAMPROW row = m_row.data();
        while (MoreRows()) {
            // Taken before the read, which moves output_scanline on.
            uint8_t* out = m_picture.GetBits(height - 1 - m_info.output_scanline);
            jpeg_read_scanlines(&m_info, &row, 1);
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* ink = &m_row[size_t{x} * 4];
                // Brought to one meaning for both forms, 255 being no ink. Each colour is then its
                // level darkened by black: level 200 with k 128 gives 200 * 128 / 255 = 100.
                const int k = inverted ? ink[3] : 255 - ink[3];
                for (int c = 0; c < 3; ++c) {
                    const int level = inverted ? ink[c] : 255 - ink[c];
                    // Cyan, magenta and yellow give red, green and blue, which the picture stores
                    // in the reverse order.
                    out[3 * x + 2 - c] = static_cast<uint8_t>(level * k / 255);
                }
            }
        }
    }

    CPicture& m_picture;
    jpeg_decompress_struct m_info{};
    SJpegError m_error{};
    SJpegSource m_source{};
    SJpegProgress m_progress{};
    std::vector<uint8_t> m_row;
    SPictureMetadata m_metadata;
    int m_orientation = 1;
};

// Encodes one picture, with the same arrangement as the reader: everything libjpeg points to, and
// all memory in use while it runs, belongs to the object.
class CJpegWriter {
public:
    CJpegWriter(CKitFile& file, CPicture& picture) : m_picture(picture) {
        m_destination.file = &file;
        m_progress.base.progress_monitor = ReportPasses;
        m_progress.picture = &picture;
        m_destination.base.init_destination = InitDestination;
        m_destination.base.empty_output_buffer = EmptyOutputBuffer;
        m_destination.base.term_destination = TermDestination;
    }
    ~CJpegWriter() { jpeg_destroy_compress(&m_info); }
    CJpegWriter(const CJpegWriter&) = delete;
    CJpegWriter& operator=(const CJpegWriter&) = delete;

    // On failure returns false with the reason in error.
    bool Write(std::string& error) {
        InstallErrorHandler(m_error, reinterpret_cast<j_common_ptr>(&m_info));
        if (setjmp(m_error.jump)) {
            // Cancelling arrives by the same jump as real errors, so the picture is asked which of
            // the two it was.
            error = m_picture.IsCancelRequested() ? kCancelled
                                                  : std::string("Cannot write the JPEG file: ") + m_error.message;
            return false;
        }
        jpeg_create_compress(&m_info);
        // Attached after creation, which clears the struct.
        m_info.dest = &m_destination.base;
        m_info.progress = &m_progress.base;
        WritePixels();
        return true;
    }

private:
    void WritePixels() {
        const uint32_t width = m_picture.GetWidth(), height = m_picture.GetHeight();
        const bool palette = m_picture.GetBpp() <= 8;
        // Only palette pictures are examined for greys; deeper ones are written as colour even if
        // all their pixels are grey.
        const bool grey = palette && HasOnlyGreys(m_picture);
        m_info.image_width = width;
        m_info.image_height = height;
        m_info.input_components = grey ? 1 : 3;
        m_info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
        // Needs the input colour space set above, and resets quality and density, which therefore
        // follow.
        jpeg_set_defaults(&m_info);
        const int quality = EncodingQuality(m_picture.GetJpegQuality());
        jpeg_set_quality(&m_info, quality, TRUE);
        m_info.density_unit = 1;
        // The field has 16 bits and 0 would mean no resolution, so 0 becomes 1 and 100000 becomes
        // 65535.
        m_info.X_density = static_cast<UINT16>(std::clamp<long>(m_picture.GetXDPI(), 1, 65535));
        m_info.Y_density = static_cast<UINT16>(std::clamp<long>(m_picture.GetYDPI(), 1, 65535));
        jpeg_start_compress(&m_info, TRUE);
        // Markers may only be written between the start of compression and the first row.
        WriteMetadata(grey);

        // Rows go to libjpeg unconverted when they already hold BGR samples, or 8-bit indices that
        // are themselves the grey levels. Others pass through ConvertRow, which needs the two
        // buffers below.
        const bool direct = !palette || (m_picture.GetBpp() == 8 && HasGreyRamp(m_picture));
        if (!direct) {
            m_row.resize(size_t{width} * 3);
            m_indices.resize(width);
        }
        while (m_info.next_scanline < height) {
            const uint32_t y = height - 1 - m_info.next_scanline;
            // libjpeg's row type is not const, but it only reads the samples when compressing.
            JSAMPROW row = direct ? const_cast<JSAMPROW>(m_picture.GetBits(y)) : ConvertRow(y, grey);
            jpeg_write_scanlines(&m_info, &row, 1);
        }
        // Writes what is still buffered through TermDestination, so a failure can still jump out
        // at this point.
        jpeg_finish_compress(&m_info);
    }

    // Parts that do not fit in one marker are left out (extended XMP is not written). The bytes
    // live in members: libjpeg may jump out past any local.
    void WriteMetadata(bool grey) {
        const SPictureMetadata& metadata = m_picture.GetMetadata();
        // Kept in a member not only for the jump: the data pointer passed below must stay valid
        // while the marker is put together.
        m_exif = ExifForWriting(metadata.exif, m_picture.GetWidth(), m_picture.GetHeight());
        WriteSignedMarker(kExifSignature, kExifSignatureSize, m_exif.data(), m_exif.size());
        WriteSignedMarker(kXmpSignature, kXmpSignatureSize, reinterpret_cast<const uint8_t*>(metadata.xmp.data()),
                          metadata.xmp.size());
        if (IccProfileFits(metadata.icc, grey))
            jpeg_write_icc_profile(&m_info, metadata.icc.data(), static_cast<unsigned int>(metadata.icc.size()));
    }

    void WriteSignedMarker(const char* signature, size_t signatureSize, const uint8_t* payload, size_t size) {
        // The limit is 65535 less the 2 bytes of the length field. The XMP signature takes 29
        // bytes, which leaves 65504 for the packet; a longer one is dropped and the picture is
        // still written.
        if (size == 0 || signatureSize + size > kMaxMarkerData) return;
        m_marker.assign(signature, signature + signatureSize);
        m_marker.insert(m_marker.end(), payload, payload + size);
        jpeg_write_marker(&m_info, JPEG_APP0 + 1, m_marker.data(), static_cast<unsigned int>(m_marker.size()));
    }

    // The result points into m_row and holds only until the next call.
    JSAMPROW ConvertRow(uint32_t y, bool grey) {
        if (!grey) {
            PaletteRowToBgr(m_picture, y, m_row.data(), m_indices.data());
            return m_row.data();
        }
        const uint32_t width = m_picture.GetWidth();
        UnpackIndices(m_picture.GetBits(y), m_picture.GetBpp(), width, m_indices.data());
        const RGBQUAD* palette = m_picture.GetPalette();
        // Any one channel would do, since grey entries have all three equal. Only the first width
        // bytes of the buffer are used then.
        for (uint32_t x = 0; x < width; ++x) m_row[x] = palette[m_indices[x]].rgbRed;
        return m_row.data();
    }

    const CPicture& m_picture;
    jpeg_compress_struct m_info{};
    SJpegError m_error{};
    SJpegDestination m_destination{};
    SJpegProgress m_progress{};
    std::vector<uint8_t> m_row;
    std::vector<uint8_t> m_indices;
    std::vector<uint8_t> m_exif;
    std::vector<JOCTET> m_marker;
};

class CJpegCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_JPG; }
    const char* Name() const override { return "JPG"; }
    const char* FilterName() const override { return "JPG files"; }
    const char* Patterns() const override { return "*.jpg;*.jpeg"; }
    const char* MimeTypes() const override { return "image/jpeg;"; }
    bool Recognise(const uint8_t* head, size_t size) const override {
        // The start-of-image marker, then the 0xFF that opens the next marker.
        return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    }
    bool Decode(CKitFile& file, CPicture& picture) const override {
        return RunCodecStep(picture, [&] {
            // The reader contains the 64 KB stream buffer, too large to put on the stack lightly;
            // the writer is allocated the same way.
            auto reader = std::make_unique<CJpegReader>(file, picture);
            return reader->Read();
        });
    }
    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        return RunFactsStep(
            error, [&](CPicture& picture) { return std::make_unique<CJpegReader>(file, picture)->ReadFacts(facts); });
    }
    bool CanEncode() const override { return true; }
    bool Encode(CKitFile& file, CPicture& picture) const override {
        return RunEncodeStep(
            picture, [&](std::string& error) { return std::make_unique<CJpegWriter>(file, picture)->Write(error); });
    }
};

}  // namespace

const CCodec& JpegCodec() {
    // Created on the first call and shared from then on; the codec has no state, as each operation
    // makes its own reader or writer.
    static const CJpegCodec codec;
    return codec;
}
