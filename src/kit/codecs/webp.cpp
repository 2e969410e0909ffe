// WebP through libwebp: still pictures lossy or lossless with alpha, animations read as frames.
// The container is parsed in one place (CWebpFile) and assembled in one place (AssembleFile).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "kit/codecs/codec.h"
#include "kit/codecs/codec_support.h"
#include "kit/codecs/interleaved_rows.h"
#include "kit/metadata.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

// The save quality that asks for a lossless file.
constexpr int kLosslessQuality = 100;
// How much of the file the still decoder takes between looks at the cancel flag.
constexpr size_t kDecodeStep = 256 * 1024;
// WebP gives times in milliseconds, the picture's frame delay counts units of ten. The division
// drops the remainder, so 145 ms is stored as 14 and anything under 10 ms as 0.
constexpr uint32_t kMillisecondsPerDelayUnit = 10;

std::string ReadError(const std::string& reason) { return "Cannot read the WEBP file: " + reason; }
std::string WriteError(const std::string& reason) { return "Cannot write the WEBP file: " + reason; }

// A parsed WebP container: its canvas, frames and chunks, without decoding any picture.
class CWebpFile {
public:
    CWebpFile() = default;
    ~CWebpFile() { WebPDemuxDelete(m_demux); }
    // The object owns the demuxer and its destructor deletes it, so a copy would lead to a second
    // delete of the same pointer.
    CWebpFile(const CWebpFile&) = delete;
    CWebpFile& operator=(const CWebpFile&) = delete;

    // Call it once per object: m_demux is assigned without releasing an earlier demuxer. On false,
    // error holds the text for the user and the other members may be only partly filled.
    bool Open(CKitFile& file, std::string& error) {
        if (!ReadWholeFile(file, m_bytes, error)) return false;
        // WebPData is only a pointer and a length, and the demuxer goes on reading through it.
        // m_bytes must therefore stay unchanged for as long as m_demux exists.
        const WebPData data{m_bytes.data(), m_bytes.size()};
        m_demux = WebPDemux(&data);
        if (!m_demux) {
            error = ReadError("the file is damaged or truncated");
            return false;
        }
        m_width = WebPDemuxGetI(m_demux, WEBP_FF_CANVAS_WIDTH);
        m_height = WebPDemuxGetI(m_demux, WEBP_FF_CANVAS_HEIGHT);
        const uint32_t flags = WebPDemuxGetI(m_demux, WEBP_FF_FORMAT_FLAGS);
        m_animated = (flags & ANIMATION_FLAG) != 0;
        // At least one frame is reported, so a request for frame 0 passes the range check in
        // CWebpReader::Read.
        m_frames = std::max<uint32_t>(WebPDemuxGetI(m_demux, WEBP_FF_FRAME_COUNT), 1);
        ReadMetadata();
        // For an animation the container's flag decides about alpha, as it speaks for the canvas
        // and not for one frame's bitstream. m_lossless stays false, so reading an animation never
        // sets the lossless save quality.
        if (m_animated) {
            m_alpha = (flags & ALPHA_FLAG) != 0;
            return true;
        }
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(m_bytes.data(), m_bytes.size(), &features) != VP8_STATUS_OK) {
            error = ReadError("the file is damaged or truncated");
            return false;
        }
        m_alpha = features.has_alpha != 0;
        // In libwebp's features, format 1 is a lossy bitstream and 2 a lossless one.
        m_lossless = features.format == 2;
        return true;
    }

    // The EXIF, XMP and ICCP chunks. Some writers put JPEG's "Exif\0\0" before the EXIF block.
    void ReadMetadata() {
        std::vector<uint8_t> exif = Chunk("EXIF");
        if (exif.size() >= kExifSignatureSize && std::memcmp(exif.data(), kExifSignature, kExifSignatureSize) == 0)
            exif.erase(exif.begin(), exif.begin() + kExifSignatureSize);
        const std::vector<uint8_t> xmp = Chunk("XMP ");
        m_metadata.exif = std::move(exif);
        m_metadata.xmp.assign(xmp.begin(), xmp.end());
        m_metadata.icc = Chunk("ICCP");
    }

    // Copies the first chunk with this four-character code, or returns an empty vector when there
    // is none. The copy is needed because the iterator points into the demuxer's data. Codes are
    // padded to four characters, hence the space in "XMP ".
    std::vector<uint8_t> Chunk(const char* fourcc) const {
        WebPChunkIterator chunk;
        // Chunk numbers start at 1 in the demux API; 0 would ask for the last one.
        if (!WebPDemuxGetChunk(m_demux, fourcc, 1, &chunk)) return {};
        std::vector<uint8_t> bytes(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
        return bytes;
    }

    // Refuses a canvas the kit would refuse, before the decoder allocates for it.
    bool CheckSize(std::string& error) const {
        if (FitsTheKit(m_width, m_height)) return true;
        error = "Picture too large (" + std::to_string(m_width) + " x " + std::to_string(m_height) + ")";
        return false;
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    long Frames() const { return static_cast<long>(m_frames); }
    bool Animated() const { return m_animated; }
    bool Alpha() const { return m_alpha; }
    bool Lossless() const { return m_lossless; }
    const SPictureMetadata& Metadata() const { return m_metadata; }
    // A still picture is turned upright by its EXIF orientation, as it is saved with orientation 1.
    int Orientation() const { return m_animated ? 1 : ExifOrientation(m_metadata.exif); }

private:
    std::vector<uint8_t> m_bytes;
    WebPDemuxer* m_demux = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_frames = 1;
    bool m_animated = false;
    bool m_alpha = false;
    bool m_lossless = false;
    SPictureMetadata m_metadata;
};

// Reads pictures out of one file. The container is parsed on the first Read and kept, and for
// animations the decoder is kept too, so later reads can continue from its state. The file must
// outlive the reader, and the picture must be valid during each Read.
class CWebpReader {
public:
    CWebpReader(CKitFile& file, CPicture& picture) : m_file(file), m_picture(&picture) {}

    // The picture the next read fills; frames read in rising order go on from the frame read last.
    void SetPicture(CPicture& picture) { m_picture = &picture; }

    bool Read() {
        std::string error;
        // m_opened is set only after both the parse and the size check succeed, so no later read
        // can get past an oversized canvas. A reader whose opening failed should be dropped and
        // not read again, because Open is meant for one call.
        if (!m_opened && (!m_container.Open(m_file, error) || !m_container.CheckSize(error))) return Fail(error);
        m_opened = true;
        // The count is set before the range check, so a request for a frame that does not exist
        // still leaves the caller with the real number of frames; Fail carries it over.
        m_picture->SetNumFrames(m_container.Frames());
        if (m_picture->GetFrame() < 0 || m_picture->GetFrame() >= m_container.Frames())
            return Fail(ReadError("there is no frame " + std::to_string(m_picture->GetFrame() + 1)));
        if (!(m_container.Animated() ? ReadAnimationFrame() : ReadStill())) return false;
        m_picture->SetMetadata(m_container.Metadata());
        return ApplyOrientation(*m_picture, m_container.Orientation());
    }

private:
    // Leaves the picture destroyed but with its frame count, which is saved first and put back
    // after Destroy. A pending cancel request takes precedence over the error passed in, so a
    // decoder failure that coincides with a cancel is reported as the cancel.
    bool Fail(const std::string& error) {
        const long frames = m_picture->GetNumFrames();
        m_picture->Destroy();
        m_picture->SetNumFrames(frames);
        if (m_picture->IsCancelRequested()) return Cancelled(*m_picture);
        m_picture->SetLastError(error);
        return false;
    }

    // Makes a 24-bit picture the size of the canvas, with a separate alpha plane if asked. The
    // frame count is carried across Create. Both callers then store every row, which
    // KFill::Overwritten relies on.
    bool CreatePicture(bool alpha) {
        const long frames = m_picture->GetNumFrames();
        if (!m_picture->Create(m_container.Width(), m_container.Height(), 24, FORMAT_WEBP, KFill::Overwritten))
            return false;
        m_picture->SetNumFrames(frames);
        return !alpha || m_picture->AlphaCreate();
    }

    // Fed in steps, so that a large picture can be cancelled while it decodes.
    bool ReadStill() {
        const KInterleaved layout = m_container.Alpha() ? KInterleaved::kBgra : KInterleaved::kBgr;
        const uint32_t width = m_container.Width(), height = m_container.Height();
        // Computed in size_t so that the buffer size cannot wrap at 32 bits: a BGRA row 16383
        // pixels wide takes 65532 bytes, and 16383 such rows come to just over 1 GB.
        const size_t stride = size_t{width} * BytesPerPixel(layout);
        std::vector<uint8_t> pixels(stride * height);
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) return Fail(ReadError("the library does not match"));
        config.output.colorspace = layout == KInterleaved::kBgra ? MODE_BGRA : MODE_BGR;
        // The decoder writes straight into pixels and does not allocate its own output. The vector
        // must not be resized while the decoder lives; being declared earlier, it and config are
        // also destroyed after the decoder.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels.data();
        config.output.u.RGBA.stride = static_cast<int>(stride);
        config.output.u.RGBA.size = pixels.size();
        // Started without data, as the input arrives through WebPIAppend below. The decoder keeps
        // using config.output, so config has to stay in scope.
        std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> decoder(WebPIDecode(nullptr, 0, &config), WebPIDelete);
        if (!decoder) return Fail(kOutOfMemory);
        const std::vector<uint8_t>& bytes = m_container.Bytes();
        // SUSPENDED is libwebp's "more input needed", so starting with it lets the loop run its
        // first step.
        VP8StatusCode status = VP8_STATUS_SUSPENDED;
        // A file of 600 KB (614400 bytes) goes in as 262144, 262144 and 90112 bytes. The loop ends
        // early once the picture is complete or damaged, so chunks behind the picture, such as
        // EXIF, need not be fed.
        for (size_t done = 0; done < bytes.size() && status == VP8_STATUS_SUSPENDED;) {
            const size_t step = std::min(kDecodeStep, bytes.size() - done);
            status = WebPIAppend(decoder.get(), bytes.data() + done, step);
            done += step;
            if (!ReportRows(*m_picture, done, bytes.size())) return Fail(kCancelled);
        }
        // Still suspended after the last byte means that the input ended before the picture did;
        // any other status is an error in the data.
        if (status != VP8_STATUS_OK)
            return Fail(ReadError(status == VP8_STATUS_SUSPENDED ? "the file is truncated" : "the data is damaged"));
        // The picture is created only after the whole bitstream has decoded, so truncated or
        // damaged data never yields a half-filled one.
        if (!CreatePicture(layout == KInterleaved::kBgra)) return false;
        for (uint32_t row = 0; row < height; ++row)
            StoreInterleavedRow(*m_picture, row, pixels.data() + stride * row, layout);
        // A lossless file saves back losslessly.
        if (m_container.Lossless()) m_picture->SetJpegQuality(kLosslessQuality);
        return true;
    }

    // Each frame is drawn over the ones before it, so frame k takes decoding frames 0 to k; a
    // later frame than the one read last goes on from there.
    bool ReadAnimationFrame() {
        const long target = m_picture->GetFrame();
        // m_framesDecoded is also the index of the next frame. After frame 4 it is 5: asking for
        // frame 6 decodes 5 and 6, while asking for frame 4 again, or an earlier one, starts over
        // from frame 0.
        if (!m_animation || target < m_framesDecoded) {
            if (!StartAnimation()) return false;
        }
        // Progress counts only the frames decoded by this call. Going on from 5 to target 6
        // reports 1 of 2, then 2 of 2.
        const long first = m_framesDecoded;
        for (; m_framesDecoded <= target; ++m_framesDecoded) {
            // Saved before the decoder overwrites m_end, because a frame's duration is the
            // distance between two end times.
            m_previousEnd = m_end;
            // Returns the fully composed canvas, not just the frame's own rectangle. The buffer
            // belongs to the decoder and holds good only until the next call or until the decoder
            // is deleted.
            if (!WebPAnimDecoderGetNext(m_animation.get(), &m_canvas, &m_end)) {
                m_animation.reset();
                return Fail(ReadError("frame " + std::to_string(m_framesDecoded + 1) + " is damaged"));
            }
            if (!ReportRows(*m_picture, uint64_t(m_framesDecoded + 1 - first), uint64_t(target + 1 - first))) {
                // The decoder has already moved past this frame but m_framesDecoded has not been
                // raised. Dropping the decoder keeps the two from disagreeing on a later read.
                m_animation.reset();
                return Fail(kCancelled);
            }
        }
        const WebPAnimInfo& info = m_animationInfo;
        uint8_t* canvas = m_canvas;
        const int previousEnd = m_previousEnd, end = m_end;
        if (!CreatePicture(m_container.Alpha())) return false;
        const KInterleaved layout = m_container.Alpha() ? KInterleaved::kBgra : KInterleaved::kBgr;
        // The animation decoder delivers four bytes a pixel even when the picture has no alpha, so
        // this stride does not depend on layout.
        const size_t stride = size_t{info.canvas_width} * 4;
        std::vector<uint8_t> row(size_t{info.canvas_width} * BytesPerPixel(layout));
        for (uint32_t y = 0; y < info.canvas_height; ++y) {
            const uint8_t* source = canvas + stride * y;
            if (layout == KInterleaved::kBgra) {
                StoreInterleavedRow(*m_picture, y, source, layout);
                continue;
            }
            // Packs BGRA to BGR by leaving out each fourth byte: pixel 2 moves from bytes 8 to 10
            // of the canvas row to bytes 6 to 8 of the packed row.
            for (uint32_t x = 0; x < info.canvas_width; ++x)
                std::memcpy(&row[size_t{x} * 3], source + size_t{x} * 4, 3);
            StoreInterleavedRow(*m_picture, y, row.data(), layout);
        }
        // Ends at 100 and 245 ms give 145 ms, stored as 14. The first frame is measured from 0,
        // which StartAnimation puts in m_end. The maximum keeps a negative difference from turning
        // into a huge unsigned delay.
        m_picture->SetFrameDelay(static_cast<uint32_t>(std::max(end - previousEnd, 0)) / kMillisecondsPerDelayUnit);
        // In WebP a loop count of 0 means repeating without end; the number is passed on as it is.
        m_picture->SetLoops(static_cast<int>(info.loop_count));
        return true;
    }

    // Puts a new decoder before frame 0, replacing any earlier one. The decoder reads from the
    // container's bytes without copying them; m_container is declared before m_animation and so is
    // destroyed after it.
    bool StartAnimation() {
        const std::vector<uint8_t>& bytes = m_container.Bytes();
        const WebPData data{bytes.data(), bytes.size()};
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) return Fail(ReadError("the library does not match"));
        // The animation decoder offers only four-byte colour modes. This one matches the kBgra
        // layout, so rows with alpha can be stored without conversion.
        options.color_mode = MODE_BGRA;
        options.use_threads = 0;
        m_animation.reset(WebPAnimDecoderNew(&data, &options));
        if (!m_animation || !WebPAnimDecoderGetInfo(m_animation.get(), &m_animationInfo)) {
            m_animation.reset();
            return Fail(ReadError("the animation is damaged"));
        }
        // Both must go back to zero together with the new decoder: the count drives the loop in
        // ReadAnimationFrame, and m_end becomes the start time of frame 0.
        m_framesDecoded = 0;
        m_end = 0;
        return true;
    }

    struct SAnimDecoderDelete {
        void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
    };

    CKitFile& m_file;
    CPicture* m_picture;
    CWebpFile m_container;
    bool m_opened = false;
    // The animation decoded so far: frames decoded, the canvas of the last, and where the last two end in time.
    std::unique_ptr<WebPAnimDecoder, SAnimDecoderDelete> m_animation;
    WebPAnimInfo m_animationInfo{};
    long m_framesDecoded = 0;
    // Borrowed from m_animation and not freed here; it dangles once that decoder is reset.
    uint8_t* m_canvas = nullptr;
    int m_previousEnd = 0;
    int m_end = 0;
};

// Every frame in order through one reader: the file is parsed once and an animation decoded once.
class CWebpFrames final : public CFrameDecoder {
public:
    explicit CWebpFrames(CKitFile& file) : m_file(file) {}
    bool Decode(CPicture& picture) override {
        const bool ok = RunCodecStep(picture, [&] {
            if (!m_reader) m_reader = std::make_unique<CWebpReader>(m_file, picture);
            // The reader outlives single calls and holds a pointer to the picture of the last one,
            // so it has to be pointed at the new picture before each read.
            m_reader->SetPicture(picture);
            return m_reader->Read();
        });
        // After a failure the reader may be half opened or without a decoder. The next call builds
        // a new one and parses the file again.
        if (!ok) m_reader.reset();
        return ok;
    }

private:
    // Held by reference, so the file must stay open and alive as long as this decoder is used.
    CKitFile& m_file;
    std::unique_ptr<CWebpReader> m_reader;
};

// The encoder's progress and the picture's cancel flag.
int ReportEncoding(int percent, const WebPPicture* encoded) {
    // The cast relies on CWebpWriter::Write storing a CPicture pointer in user_data.
    auto* picture = static_cast<CPicture*>(encoded->user_data);
    // Returning 0 makes libwebp stop with VP8_ENC_ERROR_USER_ABORT, which EncoderError turns into
    // the cancel text.
    return ReportRows(*picture, static_cast<uint64_t>(std::max(percent, 0)), 100) ? 1 : 0;
}

std::string EncoderError(WebPEncodingError code) {
    switch (code) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return kOutOfMemory;
    case VP8_ENC_ERROR_BAD_DIMENSION: return WriteError("WEBP pictures are at most 16383 pixels wide and high");
    case VP8_ENC_ERROR_FILE_TOO_BIG: return WriteError("the picture is too large for a WEBP file");
    case VP8_ENC_ERROR_USER_ABORT: return kCancelled;
    default: return WriteError("the encoder failed (" + std::to_string(static_cast<int>(code)) + ")");
    }
}

// Writes the encoded picture as a file. Chunks beside the picture would be added here.
// The file: the encoded bitstream alone, or within a container with the picture's metadata chunks.
bool AssembleFile(CKitFile& file, const WebPMemoryWriter& bitstream, const CPicture& picture, std::string& error) {
    const SPictureMetadata& metadata = picture.GetMetadata();
    const std::vector<uint8_t> exif = ExifForWriting(metadata.exif, picture.GetWidth(), picture.GetHeight());
    // The pixels are always written in colour.
    const bool withProfile = IccProfileFits(metadata.icc, false);
    // With no metadata to store, the encoder's output is already a complete WebP file and needs no
    // muxer.
    if (exif.empty() && metadata.xmp.empty() && !withProfile) {
        if (file.WriteAll(bitstream.mem, bitstream.size)) return true;
        error = WriteError("the data could not be written");
        return false;
    }
    std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxNew(), WebPMuxDelete);
    const WebPData image{bitstream.mem, bitstream.size};
    // Size 0 counts as success without adding a chunk, which lets missing metadata pass through
    // the chain below. The last argument 0 tells the muxer to refer to the bytes and not copy
    // them, so exif, metadata and bitstream must all live until WebPMuxAssemble is done.
    const auto add = [&](const char* fourcc, const void* bytes, size_t size) {
        const WebPData chunk{static_cast<const uint8_t*>(bytes), size};
        return size == 0 || WebPMuxSetChunk(mux.get(), fourcc, &chunk, 0) == WEBP_MUX_OK;
    };
    // Starts out empty so that WebPDataClear below is harmless when an earlier step fails and
    // nothing gets assembled.
    WebPData assembled{nullptr, 0};
    const bool made = mux && WebPMuxSetImage(mux.get(), &image, 0) == WEBP_MUX_OK &&
                      add("ICCP", metadata.icc.data(), withProfile ? metadata.icc.size() : 0) &&
                      add("EXIF", exif.data(), exif.size()) && add("XMP ", metadata.xmp.data(), metadata.xmp.size()) &&
                      WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK;
    const bool written = made && file.WriteAll(assembled.bytes, assembled.size);
    // The assembled bytes were allocated by libwebp and are released here whether or not the write
    // succeeded.
    WebPDataClear(&assembled);
    if (written) return true;
    error = made ? WriteError("the data could not be written") : kOutOfMemory;
    return false;
}

class CWebpWriter {
public:
    // Both libwebp structs are initialised at once, so the destructor can free them whichever way
    // Write returns.
    explicit CWebpWriter(CPicture& picture) : m_picture(picture) {
        WebPMemoryWriterInit(&m_output);
        WebPPictureInit(&m_encoded);
    }
    ~CWebpWriter() {
        WebPPictureFree(&m_encoded);
        WebPMemoryWriterClear(&m_output);
    }
    CWebpWriter(const CWebpWriter&) = delete;
    CWebpWriter& operator=(const CWebpWriter&) = delete;

    bool Write(CKitFile& file, std::string& error) {
        const uint32_t width = m_picture.GetWidth(), height = m_picture.GetHeight();
        // Checked before any buffer is allocated, and reported with the same text the encoder's
        // own size error would get.
        if (width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) {
            error = EncoderError(VP8_ENC_ERROR_BAD_DIMENSION);
            return false;
        }
        const int quality = EncodingQuality(m_picture.GetJpegQuality());
        // This is the counterpart of ReadStill, which sets this quality for a lossless file so
        // that saving it again stays lossless.
        const bool lossless = quality == kLosslessQuality;
        WebPConfig config;
        if (!WebPConfigInit(&config)) {
            error = WriteError("the library does not match");
            return false;
        }
        // In lossless mode libwebp takes quality as compression effort and not as fidelity, so the
        // default value is used there in place of 100.
        config.quality = lossless ? float{kDefaultSaveQuality} : static_cast<float>(quality);
        config.lossless = lossless ? 1 : 0;
        // Lossless means every pixel back, also the colour under fully transparent ones.
        config.exact = lossless ? 1 : 0;

        const KInterleaved layout = NeedsAlphaSample(m_picture) ? KInterleaved::kBgra : KInterleaved::kBgr;
        const size_t stride = size_t{width} * BytesPerPixel(layout);
        std::vector<uint8_t> pixels(stride * height);
        CInterleavedRowReader reader(m_picture, layout);
        for (uint32_t row = 0; row < height; ++row) reader.Read(row, pixels.data() + stride * row);

        m_encoded.width = static_cast<int>(width);
        m_encoded.height = static_cast<int>(height);
        // Has to be set before the import, which fills either ARGB or YUV planes depending on it.
        // Lossless encoding needs ARGB, as the conversion to YUV loses colour.
        m_encoded.use_argb = 1;
        const bool imported = layout == KInterleaved::kBgra
                                  ? WebPPictureImportBGRA(&m_encoded, pixels.data(), static_cast<int>(stride))
                                  : WebPPictureImportBGR(&m_encoded, pixels.data(), static_cast<int>(stride));
        if (!imported) {
            error = kOutOfMemory;
            return false;
        }
        pixels = {};
        m_encoded.writer = WebPMemoryWrite;
        // The output is collected in memory because AssembleFile may still have to wrap it in a
        // container with metadata chunks.
        m_encoded.custom_ptr = &m_output;
        m_encoded.progress_hook = ReportEncoding;
        m_encoded.user_data = &m_picture;
        if (!WebPEncode(&config, &m_encoded)) {
            error = EncoderError(m_encoded.error_code);
            return false;
        }
        return AssembleFile(file, m_output, m_picture, error);
    }

private:
    CPicture& m_picture;
    WebPPicture m_encoded;
    WebPMemoryWriter m_output;
};

class CWebpCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_WEBP; }
    const char* Name() const override { return "WEBP"; }
    const char* FilterName() const override { return "WEBP files"; }
    const char* Patterns() const override { return "*.webp"; }
    const char* MimeTypes() const override { return "image/webp;"; }
    bool Recognise(const uint8_t* head, size_t size) const override {
        // The file starts with "RIFF", a four-byte size and "WEBP", so 12 bytes are needed. The
        // size in bytes 4 to 7 is not looked at.
        return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
    }
    bool Decode(CKitFile& file, CPicture& picture) const override {
        return RunCodecStep(picture, [&] {
            CWebpReader reader(file, picture);
            return reader.Read();
        });
    }
    std::unique_ptr<CFrameDecoder> DecodeInOrder(CKitFile& file) const override {
        return std::make_unique<CWebpFrames>(file);
    }
    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        // Stays kFailed unless the step below gets far enough to set another result, so an early
        // exit counts as a failure.
        KHeaderFacts result = KHeaderFacts::kFailed;
        RunCodecStep(error, [&] {
            CWebpFile container;
            if (!container.Open(file, error)) return false;
            // An oversized canvas is not an error at this point: no facts are filled in and the
            // caller is told to decode, where CheckSize produces the message.
            if (!FitsTheKit(container.Width(), container.Height())) {
                result = KHeaderFacts::kDecodeNeeded;
                return true;
            }
            // The facts describe the picture as Read delivers it, after ApplyOrientation. A 4000 x
            // 3000 canvas whose orientation turns it a quarter is reported as 3000 x 4000.
            const bool quarterTurn = TurnsAQuarter(container.Orientation());
            facts.width = quarterTurn ? container.Height() : container.Width();
            facts.height = quarterTurn ? container.Width() : container.Height();
            facts.bpp = 24;
            SetMetadataFacts(container.Metadata(), facts);
            facts.frames = container.Frames();
            facts.alpha = container.Alpha();
            result = KHeaderFacts::kRead;
            return true;
        });
        return result;
    }
    bool CanEncode() const override { return true; }
    bool Encode(CKitFile& file, CPicture& picture) const override {
        return RunEncodeStep(picture, [&](std::string& error) { return CWebpWriter(picture).Write(file, error); });
    }
};

}  // namespace

const CCodec& WebpCodec() {
    // Created on the first call and shared by later ones. The codec has no data members, so each
    // Decode or Encode keeps its state in its own reader or writer.
    static const CWebpCodec codec;
    return codec;
}
