// HEIF (HEVC-coded, .heic) and AVIF (AV1-coded) through libheif, which keeps its own security limits
// on boxes and items. The top-level pictures are the frames, the primary one first. The container is
// opened in one place (CHeifFile) and assembled in one place (AssembleFile).
#include <libheif/heif.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/codecs/codec.h"
#include "kit/codecs/codec_support.h"
#include "kit/codecs/heif_brands.h"
#include "kit/codecs/interleaved_rows.h"
#include "kit/metadata.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

// The save quality that asks for a lossless file.
constexpr int kLosslessQuality = 100;

// One deleter for the libheif types used here: overload resolution on the pointer type picks the
// matching release function, so a new kind of libheif object needs its own overload before THeif
// can hold it.
struct SHeifRelease {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
    void operator()(heif_color_profile_nclx* profile) const { heif_nclx_color_profile_free(profile); }
};
// unique_ptr skips its deleter for a null pointer, so the out pointer of a failed libheif call can
// be wrapped at once and tested afterwards, as Frame and Decode do.
template <class T>
using THeif = std::unique_ptr<T, SHeifRelease>;

bool Failed(const heif_error& error) { return error.code != heif_error_Ok; }

// What sets one of the two formats apart: its name and the coding of its pictures.
struct SHeifKind {
    // Goes into CPicture::Create on reading and is what the codec's Format() answers.
    int format;
    const char* name;
    const char* filterName;
    const char* patterns;
    const char* mimeTypes;
    // Recognise accepts a file only when HeifCodingOf finds exactly this coding in its first
    // bytes, which keeps the two codecs from claiming each other's files.
    KHeifCoding coding;
    // Selects the encoder in CHeifWriter::Write; saving fails with a message when libheif has none
    // for it.
    heif_compression_format compression;
    // The encoder's speed setting, where its default is too slow for a photo (name, value).
    const char* speedParameter;
    // Read only when speedParameter is not null, so the two are set or left null together.
    const char* speedValue;
};

// Codecs, readers and writers keep references to this object instead of copies, so it has to have
// static lifetime.
constexpr SHeifKind kHeic{
    FORMAT_HEIF,           "HEIF",   "HEIF files", "*.heic;*.heif", "image/heic;image/heif;", KHeifCoding::kHevc,
    heif_compression_HEVC, "preset", "faster"};
// The null pair at the end makes Write skip the speed setting and leave the encoder at its
// default.
constexpr SHeifKind kAvif{FORMAT_AVIF,          "AVIF",  "AVIF files", "*.avif", "image/avif;", KHeifCoding::kAv1,
                          heif_compression_AV1, nullptr, nullptr};

// A metadata item of a picture: the first of the type (and content type, where given).
std::vector<uint8_t> MetadataItem(const heif_image_handle& handle, const char* type, const char* contentType) {
    // The count only sizes the buffer. The list call returns how many IDs it really wrote, and the
    // second resize trims to that. The max keeps a negative count from turning into a huge size_t.
    const int count = heif_image_handle_get_number_of_metadata_blocks(&handle, type);
    std::vector<heif_item_id> ids(static_cast<size_t>(std::max(count, 0)));
    ids.resize(static_cast<size_t>(
        heif_image_handle_get_list_of_metadata_block_IDs(&handle, type, ids.data(), static_cast<int>(ids.size()))));
    // An item that has the wrong content type, is empty or cannot be read is passed over and the
    // next one is tried, so the result is the first usable match rather than strictly the first
    // item.
    for (const heif_item_id id : ids) {
        const char* content = heif_image_handle_get_metadata_content_type(&handle, id);
        if (contentType && (!content || std::string(content) != contentType)) continue;
        std::vector<uint8_t> bytes(heif_image_handle_get_metadata_size(&handle, id));
        if (!bytes.empty() && !Failed(heif_image_handle_get_metadata(&handle, id, bytes.data()))) return bytes;
    }
    // Empty stands for both "no such item" and "none readable"; ReadMetadata treats the two alike.
    return {};
}

// The EXIF block, the XMP packet and the colour profile of a picture. HEIF's EXIF item starts with
// the distance from its end to the TIFF header.
SPictureMetadata ReadMetadata(const heif_image_handle& handle) {
    SPictureMetadata metadata;
    const std::vector<uint8_t> exif = MetadataItem(handle, "Exif", nullptr);
    // Four bytes are the offset field itself, so an item of four bytes or fewer holds no TIFF
    // data. The test also keeps the size() - 4 below from wrapping around.
    if (exif.size() > 4) {
        // The offset is big-endian and counts from the byte after the field. With bytes 0, 0, 0, 6
        // in a 20-byte item it is 6: 6 < 16 passes, and bytes 10 to 19 are kept. An offset of 16
        // or more would point past the end, and the EXIF block then stays empty.
        const size_t offset = size_t{exif[0]} << 24 | size_t{exif[1]} << 16 | size_t{exif[2]} << 8 | exif[3];
        if (offset < exif.size() - 4)
            metadata.exif.assign(exif.begin() + 4 + static_cast<ptrdiff_t>(offset), exif.end());
    }
    // XMP has no item type of its own in HEIF: it is a "mime" item told apart by its content type.
    const std::vector<uint8_t> xmp = MetadataItem(handle, "mime", "application/rdf+xml");
    metadata.xmp.assign(xmp.begin(), xmp.end());
    metadata.icc.resize(heif_image_handle_get_raw_color_profile_size(&handle));
    // After a failed read the buffer holds no usable profile, so it is emptied and the picture
    // counts as having none.
    if (!metadata.icc.empty() && Failed(heif_image_handle_get_raw_color_profile(&handle, metadata.icc.data())))
        metadata.icc.clear();
    return metadata;
}

// A parsed HEIF container: its top-level pictures, nothing decoded.
class CHeifFile {
public:
    explicit CHeifFile(const SHeifKind& kind) : m_kind(kind) {}

    // Reads the whole file into m_bytes and parses it there. The context refers to those bytes
    // without copying them, so m_bytes must stay alive and unchanged for as long as m_context is
    // used.
    bool Open(CKitFile& file, std::string& error) {
        if (!ReadWholeFile(file, m_bytes, error)) return false;
        m_context.reset(heif_context_alloc());
        if (!m_context) {
            error = kOutOfMemory;
            return false;
        }
        heif_error status =
            heif_context_read_from_memory_without_copy(m_context.get(), m_bytes.data(), m_bytes.size(), nullptr);
        // The primary ID is asked for only if parsing worked, so one check below covers both calls
        // and reports the message of whichever failed.
        heif_item_id primary = 0;
        if (!Failed(status)) status = heif_context_get_primary_image_ID(m_context.get(), &primary);
        if (Failed(status)) {
            error = ReadError(status.message);
            return false;
        }
        const int count = heif_context_get_number_of_top_level_images(m_context.get());
        std::vector<heif_item_id> ids(static_cast<size_t>(std::max(count, 0)));
        ids.resize(static_cast<size_t>(
            heif_context_get_list_of_top_level_image_IDs(m_context.get(), ids.data(), static_cast<int>(ids.size()))));
        // The primary picture becomes frame 0 and is left out when the others follow in their own
        // order: IDs 3, 5, 7 with 5 as primary give 5, 3, 7. After a successful Open there is thus
        // at least one frame.
        m_frames = {primary};
        for (heif_item_id id : ids)
            if (id != primary) m_frames.push_back(id);
        return true;
    }

    long Frames() const { return static_cast<long>(m_frames.size()); }

    // Takes a zero-based index and does not check it, so callers compare it with Frames() first;
    // index 0 is valid after a successful Open. On failure error is set and the result is null.
    THeif<heif_image_handle> Frame(long frame, std::string& error) const {
        heif_image_handle* handle = nullptr;
        const heif_error status =
            heif_context_get_image_handle(m_context.get(), m_frames[static_cast<size_t>(frame)], &handle);
        if (Failed(status)) error = ReadError(status.message);
        return THeif<heif_image_handle>(handle);
    }

    std::string ReadError(const std::string& reason) const {
        return std::string("Cannot read the ") + m_kind.name + " file: " + reason;
    }

private:
    const SHeifKind& m_kind;
    // Declared before m_context so that it is destroyed after it: members go in reverse order, and
    // the context points into these bytes.
    std::vector<uint8_t> m_bytes;
    THeif<heif_context> m_context;
    std::vector<heif_item_id> m_frames;
};

// libheif reports progress for pictures made of tiles; it cannot be stopped half way.
struct SDecodeProgress {
    // The picture whose progress is reported; Decode fills it in for each call.
    CPicture* picture = nullptr;
    int total = 0;
};

// Keeps the total because OnProgress is told only how many steps are done.
void StartProgress(heif_progress_step, int total, void* data) { static_cast<SDecodeProgress*>(data)->total = total; }

void OnProgress(heif_progress_step, int done, void* data) {
    auto* progress = static_cast<SDecodeProgress*>(data);
    // Nothing is reported while the total is still 0, that is, before StartProgress has supplied
    // one. A negative step count is raised to 0 before the unsigned conversion.
    if (progress->total > 0)
        ReportRows(*progress->picture, static_cast<uint64_t>(std::max(done, 0)),
                   static_cast<uint64_t>(progress->total));
}

void EndProgress(heif_progress_step, void*) {}

// Decodes the frame that the current picture asks for through GetFrame(). The container is opened
// on the first Read and kept, so later reads go straight to their frame. The file and the kind are
// held by reference and must outlive the reader.
class CHeifReader {
public:
    CHeifReader(const SHeifKind& kind, CKitFile& file, CPicture& picture)
        : m_kind(kind), m_file(file), m_picture(&picture), m_container(kind) {}

    // The picture the next read fills; frames read one after another share the parsed file.
    void SetPicture(CPicture& picture) { m_picture = &picture; }

    bool Read() {
        std::string error;
        // m_opened is set only after a successful Open, so a failed one is tried again on the next
        // Read.
        if (!m_opened && !m_container.Open(m_file, error)) return Fail(error);
        m_opened = true;
        // Set before the frame number is checked, so a request for a frame that does not exist
        // still tells the caller how many there are; Fail preserves the count.
        m_picture->SetNumFrames(m_container.Frames());
        const long frame = m_picture->GetFrame();
        // Frames count from 0 inside and from 1 in the message: asking for frame 4 of a four-frame
        // file reports that there is no frame 5.
        if (frame < 0 || frame >= m_container.Frames())
            return Fail(m_container.ReadError("there is no frame " + std::to_string(frame + 1)));
        const THeif<heif_image_handle> handle = m_container.Frame(frame, error);
        if (!handle) return Fail(error);
        const int width = heif_image_handle_get_width(handle.get());
        const int height = heif_image_handle_get_height(handle.get());
        // Checked on the size the handle states, before any pixel is decoded, so an oversized
        // picture costs no decoding time or pixel memory.
        if (!FitsTheKit(width, height))
            return Fail("Picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")");
        const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
        const THeif<heif_image> decoded = Decode(*handle, alpha, error);
        // Comes before the test of the result: decoding runs to its end even after a cancel
        // request, and the request then counts whether or not decoding succeeded.
        if (m_picture->IsCancelRequested()) return Fail(kCancelled);
        if (!decoded) return Fail(error);
        // libheif has turned the pixels upright already; the EXIF orientation is rewritten on saving.
        if (!Store(*decoded, alpha)) return false;
        // Comes after Store, so metadata is attached only to a picture that already has its
        // pixels.
        m_picture->SetMetadata(ReadMetadata(*handle));
        return true;
    }

private:
    // Empties the picture but carries its frame count across Destroy. A pending cancel request
    // takes precedence over the error text passed in.
    bool Fail(const std::string& error) {
        const long frames = m_picture->GetNumFrames();
        m_picture->Destroy();
        m_picture->SetNumFrames(frames);
        if (m_picture->IsCancelRequested()) return Cancelled(*m_picture);
        m_picture->SetLastError(error);
        return false;
    }

    // Asks libheif for interleaved RGB, or RGBA with alpha; Store must be given the same alpha
    // flag, since it derives the row layout from it.
    THeif<heif_image> Decode(const heif_image_handle& handle, bool alpha, std::string& error) {
        const THeif<heif_decoding_options> options(heif_decoding_options_alloc());
        if (!options) {
            error = kOutOfMemory;
            return nullptr;
        }
        // A local is enough here, because the callbacks run only during heif_decode_image, which
        // returns before progress goes out of scope.
        SDecodeProgress progress{m_picture, 0};
        // Pictures with more than 8 bits per sample are reduced to 8, which the one-byte RGB and
        // RGBA layouts read by Store require.
        options->convert_hdr_to_8bit = 1;
        options->start_progress = StartProgress;
        options->on_progress = OnProgress;
        options->end_progress = EndProgress;
        options->progress_user_data = &progress;
        heif_image* image = nullptr;
        const heif_error status =
            heif_decode_image(&handle, &image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
        if (Failed(status)) error = m_container.ReadError(status.message);
        return THeif<heif_image>(image);
    }

    bool Store(const heif_image& image, bool alpha) {
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(&image, heif_channel_interleaved, &stride);
        // The size comes from the decoded image rather than the handle, so the picture and the
        // loop below match the plane that is actually read.
        const int width = heif_image_get_width(&image, heif_channel_interleaved);
        const int height = heif_image_get_height(&image, heif_channel_interleaved);
        if (!plane || width <= 0 || height <= 0) return Fail(m_container.ReadError("the picture holds no pixels"));
        // The frame count is saved and set again around Create, just as Fail does around Destroy.
        const long frames = m_picture->GetNumFrames();
        // 24 bits with or without transparency, since alpha goes into a separate channel made by
        // AlphaCreate. The fill mode fits because the loop below writes each row.
        if (!m_picture->Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, m_kind.format,
                               KFill::Overwritten))
            return false;
        m_picture->SetNumFrames(frames);
        if (alpha && !m_picture->AlphaCreate()) return false;
        const KInterleaved layout = alpha ? KInterleaved::kRgba : KInterleaved::kRgb;
        // Rows lie stride bytes apart, which can be more than width times samples. The product is
        // formed as ptrdiff_t because int could overflow: a stride of 120000 times row 20000 is
        // 2400000000, above the int limit of 2147483647.
        for (int row = 0; row < height; ++row)
            StoreInterleavedRow(*m_picture, static_cast<uint32_t>(row), plane + static_cast<ptrdiff_t>(stride) * row,
                                layout);
        return true;
    }

    const SHeifKind& m_kind;
    CKitFile& m_file;
    CPicture* m_picture;
    CHeifFile m_container;
    bool m_opened = false;
};

// Every frame in order through one reader: the file is read and parsed once.
class CHeifFrames final : public CFrameDecoder {
public:
    CHeifFrames(const SHeifKind& kind, CKitFile& file) : m_kind(kind), m_file(file) {}
    bool Decode(CPicture& picture) override {
        const bool ok = RunCodecStep(picture, [&] {
            // Created on the first call, inside the step, because the reader needs a picture to
            // start with; later calls only change its target.
            if (!m_reader) m_reader = std::make_unique<CHeifReader>(m_kind, m_file, picture);
            m_reader->SetPicture(picture);
            return m_reader->Read();
        });
        // A failed or cancelled frame drops the reader together with its parsed container, so the
        // next call opens the file afresh.
        if (!ok) m_reader.reset();
        return ok;
    }

private:
    const SHeifKind& m_kind;
    CKitFile& m_file;
    std::unique_ptr<CHeifReader> m_reader;
};

// Called by heif_context_write with the finished file data. The target is the CKitFile that
// AssembleFile passed, and a failed write goes back as a libheif error whose text ends up in the
// user's message.
heif_error WriteData(heif_context*, const void* data, size_t size, void* target) {
    if (static_cast<CKitFile*>(target)->WriteAll(data, size)) return {heif_error_Ok, heif_suberror_Unspecified, ""};
    return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "the data could not be written"};
}

// Saves one picture: copies its pixels to a libheif image, encodes that into the context, attaches
// the metadata and writes the context out. The target file is not touched before that last step,
// so an earlier error or cancel writes nothing to it.
class CHeifWriter {
public:
    CHeifWriter(const SHeifKind& kind, CPicture& picture) : m_kind(kind), m_picture(picture) {}

    bool Write(CKitFile& file, std::string& error) {
        m_context.reset(heif_context_alloc());
        THeif<heif_image> image = MakeImage();
        // MakeImage gives null when libheif cannot create the image or its plane; this is reported
        // as lack of memory too.
        if (!m_context || !image) {
            error = kOutOfMemory;
            return false;
        }
        heif_encoder* encoder = nullptr;
        if (Failed(heif_context_get_encoder_for_format(m_context.get(), m_kind.compression, &encoder))) {
            error = WriteError("no encoder for it is installed");
            return false;
        }
        // Takes ownership at once, so each return below releases the encoder; the raw pointer
        // stays in use for the calls.
        const THeif<heif_encoder> owned(encoder);
        const int quality = EncodingQuality(m_picture.GetJpegQuality());
        const THeif<heif_encoding_options> options(heif_encoding_options_alloc());
        // Filled in and used only for lossless saving. The options then hold a bare pointer to it,
        // so it must live until heif_context_encode_image has returned.
        const THeif<heif_color_profile_nclx> identity(heif_nclx_color_profile_alloc());
        if (!options || !identity) {
            error = kOutOfMemory;
            return false;
        }
        // Only a quality of exactly 100 is lossless; 99 is still a lossy setting. From here on
        // each step runs only if status is still good, so the first failure is the one reported.
        heif_error status = quality == kLosslessQuality ? KeepSamplesExactly(*encoder, *image, *options, *identity)
                                                        : heif_encoder_set_lossy_quality(encoder, quality);
        if (!Failed(status) && m_kind.speedParameter)
            status = heif_encoder_set_parameter_string(encoder, m_kind.speedParameter, m_kind.speedValue);
        const std::vector<uint8_t>& icc = m_picture.GetMetadata().icc;
        // The profile has to be on the image before encoding. One that does not fit is left out
        // without failing the save; "prof" is the HEIF type code for an unrestricted ICC profile.
        if (!Failed(status) && IccProfileFits(icc, false))
            status = heif_image_set_raw_color_profile(image.get(), "prof", icc.data(), icc.size());
        // The request is checked on both sides of the encode call, which is given no means of
        // stopping early.
        if (m_picture.IsCancelRequested()) return Cancel(error);
        heif_image_handle* handle = nullptr;
        if (!Failed(status))
            status = heif_context_encode_image(m_context.get(), image.get(), encoder, options.get(), &handle);
        const THeif<heif_image_handle> encoded(handle);
        if (m_picture.IsCancelRequested()) return Cancel(error);
        // Metadata items attach to the encoded picture's handle, which exists only once encoding
        // has succeeded.
        if (!Failed(status)) status = AddMetadata(*encoded);
        if (Failed(status)) {
            error = WriteError(status.message);
            return false;
        }
        return AssembleFile(file, error);
    }

private:
    // Lossless needs the samples stored as they are: full chroma and no colour matrix, which the
    // image must say of itself as well as the options.
    static heif_error KeepSamplesExactly(heif_encoder& encoder, heif_image& image, heif_encoding_options& options,
                                         heif_color_profile_nclx& identity) {
        heif_error status = heif_encoder_set_lossless(&encoder, 1);
        // Other chroma formats store colour at reduced resolution, which would lose samples before
        // the lossless coding even starts.
        if (!Failed(status)) status = heif_encoder_set_parameter_string(&encoder, "chroma", "444");
        // The RGB_GBR matrix means that the planes hold G, B and R directly; a YCbCr conversion
        // would round values. Full range keeps 0 to 255 as they are instead of squeezing them into
        // a narrower band.
        identity.matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        identity.full_range_flag = 1;
        options.output_nclx_profile = &identity;
        if (!Failed(status)) status = heif_image_set_nclx_color_profile(&image, &identity);
        return status;
    }

    // Both items are optional: status starts as good, so a picture with neither EXIF nor XMP
    // succeeds without adding anything. XMP is not attempted after an EXIF failure.
    heif_error AddMetadata(heif_image_handle& handle) {
        const SPictureMetadata& metadata = m_picture.GetMetadata();
        // The block is rebuilt for the picture's present size rather than passed on as it was
        // read.
        const std::vector<uint8_t> exif = ExifForWriting(metadata.exif, m_picture.GetWidth(), m_picture.GetHeight());
        heif_error status{heif_error_Ok, heif_suberror_Unspecified, ""};
        if (!exif.empty())
            status =
                heif_context_add_exif_metadata(m_context.get(), &handle, exif.data(), static_cast<int>(exif.size()));
        if (!Failed(status) && !metadata.xmp.empty())
            status = heif_context_add_XMP_metadata(m_context.get(), &handle, metadata.xmp.data(),
                                                   static_cast<int>(metadata.xmp.size()));
        return status;
    }

    static bool Cancel(std::string& error) {
        error = kCancelled;
        return false;
    }

    std::string WriteError(const std::string& reason) const {
        return std::string("Cannot write the ") + m_kind.name + " file: " + reason;
    }

    // Builds the 8-bit interleaved image for the encoder, with a fourth sample only if the picture
    // needs one. The chroma format and the row reader come from the same layout and must agree, or
    // rows would be written with the wrong pixel size.
    THeif<heif_image> MakeImage() const {
        const KInterleaved layout = NeedsAlphaSample(m_picture) ? KInterleaved::kRgba : KInterleaved::kRgb;
        const int width = static_cast<int>(m_picture.GetWidth()), height = static_cast<int>(m_picture.GetHeight());
        heif_image* created = nullptr;
        if (Failed(heif_image_create(
                width, height, heif_colorspace_RGB,
                HasAlphaSample(layout) ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &created)))
            return nullptr;
        THeif<heif_image> image(created);
        if (Failed(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8))) return nullptr;
        // libheif chooses the stride and may pad rows, so each row is placed by it and not by the
        // width.
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
        if (!plane) return nullptr;
        CInterleavedRowReader reader(m_picture, layout);
        for (int row = 0; row < height; ++row)
            reader.Read(static_cast<uint32_t>(row), plane + static_cast<ptrdiff_t>(stride) * row);
        return image;
    }

    // Writes the encoded pictures and their metadata items as a file.
    bool AssembleFile(CKitFile& file, std::string& error) {
        // The 1 is the version of the heif_writer structure. The file goes along as an untyped
        // pointer that WriteData casts back to CKitFile, so the two must name the same type.
        heif_writer writer{1, WriteData};
        const heif_error status = heif_context_write(m_context.get(), &writer, &file);
        if (!Failed(status)) return true;
        error = WriteError(status.message);
        return false;
    }

    const SHeifKind& m_kind;
    CPicture& m_picture;
    THeif<heif_context> m_context;
};

// Holds nothing but the reference to its kind. Each call builds its own reader, writer or
// container, so no state passes from one file to the next through the shared codec object.
class CHeifCodec final : public CCodec {
public:
    explicit CHeifCodec(const SHeifKind& kind) : m_kind(kind) {}

    int Format() const override { return m_kind.format; }
    const char* Name() const override { return m_kind.name; }
    const char* FilterName() const override { return m_kind.filterName; }
    const char* Patterns() const override { return m_kind.patterns; }
    const char* MimeTypes() const override { return m_kind.mimeTypes; }
    bool Recognise(const uint8_t* head, size_t size) const override {
        return HeifCodingOf(head, size) == m_kind.coding;
    }
    bool Decode(CKitFile& file, CPicture& picture) const override {
        return RunCodecStep(picture, [&] {
            CHeifReader reader(m_kind, file, picture);
            return reader.Read();
        });
    }
    // The returned decoder keeps a reference to the file, which must stay open and alive until the
    // decoder is gone.
    std::unique_ptr<CFrameDecoder> DecodeInOrder(CKitFile& file) const override {
        return std::make_unique<CHeifFrames>(m_kind, file);
    }
    // Parses the container without decoding pixels. The outcome is carried in result, not in the
    // step's return value: kFailed until the primary picture is found, kDecodeNeeded if its size
    // does not fit, and kRead once the facts are filled in.
    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        KHeaderFacts result = KHeaderFacts::kFailed;
        RunCodecStep(error, [&] {
            CHeifFile container(m_kind);
            if (!container.Open(file, error)) return false;
            // Frame 0 is the primary picture, so the facts describe what a plain decode of the
            // first frame would give.
            const THeif<heif_image_handle> handle = container.Frame(0, error);
            if (!handle) return false;
            const int width = heif_image_handle_get_width(handle.get());
            const int height = heif_image_handle_get_height(handle.get());
            result = KHeaderFacts::kDecodeNeeded;
            // Returns with the facts untouched, so the caller must not use them unless the result
            // is kRead.
            if (!FitsTheKit(width, height)) return true;
            facts.width = static_cast<uint32_t>(width);
            facts.height = static_cast<uint32_t>(height);
            // Matches the depth with which Store creates the picture, whatever the file's own
            // sample depth.
            facts.bpp = 24;
            facts.frames = container.Frames();
            facts.alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
            SetMetadataFacts(ReadMetadata(*handle), facts);
            result = KHeaderFacts::kRead;
            return true;
        });
        return result;
    }
    bool CanEncode() const override { return true; }
    bool Encode(CKitFile& file, CPicture& picture) const override {
        return RunEncodeStep(picture,
                             [&](std::string& error) { return CHeifWriter(m_kind, picture).Write(file, error); });
    }

private:
    const SHeifKind& m_kind;
};

}  // namespace

// The codec is built on the first call and lives until the program ends, so callers may keep the
// reference; C++ makes the initialisation of a local static thread-safe.
const CCodec& HeifCodec() {
    static const CHeifCodec codec(kHeic);
    return codec;
}

const CCodec& AvifCodec() {
    static const CHeifCodec codec(kAvif);
    return codec;
}
