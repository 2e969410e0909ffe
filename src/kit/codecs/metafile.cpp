// The WMF/EMF codec (read only): our own player of the records, drawing with cairo at 72 dpi.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kit/codecs/codec.h"
#include "kit/codecs/metafile_canvas.h"
#include "kit/codecs/metafile_player.h"
#include "kit/codecs/metafile_records.h"
#include "kit/picture.h"

namespace metafile {

// Reads the four bytes through U32 and reinterprets the bit pattern: 0x3F800000 gives 1.0. memcpy
// is used because reading a uint32_t through a float pointer breaks the aliasing rules.
float CRecordBytes::F32(size_t at) const {
    const uint32_t bits = U32(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Returns a view into the same bytes, not a copy, so the underlying buffer must outlive it. The
// count is cut to what is left: with 10 bytes, Slice(8, 5) gives 2 bytes. Comparing count with
// m_size - offset, after the offset check, avoids a sum that could overflow.
CRecordBytes CRecordBytes::Slice(size_t offset, size_t count) const {
    if (offset > m_size) return {m_data + m_size, 0};
    return {m_data + offset, std::min(count, m_size - offset)};
}

}  // namespace metafile

namespace {

using metafile::CMetafileReader;

constexpr double kDecodeDpi = 72;
// 268,435,456 bytes. Decode reads the whole file into memory, so this limit is checked before the
// buffer is allocated.
constexpr int64_t kMaxFileSize = int64_t{1} << 28;
// cairo's image surfaces are no larger than this either way.
constexpr uint32_t kMaxSurfaceSide = 32767;
// Pictures a file asks for are drawn no larger than this (4096 x 4096).
constexpr double kMaxDrawnPixels = 1 << 24;

// Picks the reader from the bytes themselves, not from a file name. A null result goes with a
// message in error; otherwise the caller owns the reader.
std::unique_ptr<CMetafileReader> OpenMetafile(const uint8_t* data, size_t size, std::string& error) {
    if (!data || size == 0) {
        error = "The metafile is empty";
        return nullptr;
    }
    if (metafile::IsEmf(data, size)) return metafile::OpenEmf(data, size, error);
    if (metafile::IsWmf(data, size)) return metafile::OpenWmf(data, size, error);
    error = "Not a WMF or EMF file";
    return nullptr;
}

// Render needs this check of its own because RenderMetafile passes it a size chosen by the caller,
// which has not been through PixelSize.
bool CheckSize(uint32_t width, uint32_t height, std::string& error) {
    const uint32_t limit = std::min(kMaxDimension, kMaxSurfaceSide);
    if (width == 0 || height == 0 || width > limit || height > limit || uint64_t{width} * height > MaxPixels()) {
        error = "The metafile picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    return true;
}

// A picture larger than the limits is drawn smaller, keeping its shape: the file is a drawing.
bool PixelSize(const CMetafileReader& reader, double dpi, uint32_t& width, uint32_t& height, std::string& error) {
    double exactWidth = 0;
    double exactHeight = 0;
    if (!reader.PictureSize(dpi, exactWidth, exactHeight, error)) return false;
    // The size is derived from the file, so NaN, infinity, zero and negative values must be
    // stopped before the divisions below.
    if (!std::isfinite(exactWidth) || !std::isfinite(exactHeight) || exactWidth <= 0 || exactHeight <= 0) {
        error = "The metafile gives no usable picture size";
        return false;
    }
    // The smallest factor wins and 1.0 caps it, so a drawing is not enlarged here. For 8192 x 8192
    // the area term is sqrt(2^24 / 2^26) = 0.5, which allows at most 4096 x 4096.
    const double side = std::min(kMaxDimension, kMaxSurfaceSide);
    const double scale =
        std::min({1.0, side / exactWidth, side / exactHeight, std::sqrt(kMaxDrawnPixels / (exactWidth * exactHeight))});
    // Rounds to the nearest pixel, then keeps at least one: a height of 0.2 gives floor(0.7) = 0,
    // which the clamp raises to 1.
    width = static_cast<uint32_t>(std::clamp(std::floor(exactWidth * scale + 0.5), 1.0, side));
    height = static_cast<uint32_t>(std::clamp(std::floor(exactHeight * scale + 0.5), 1.0, side));
    return true;
}

// Draws into a cairo surface first and creates the picture only once the drawing has succeeded,
// then copies the pixels over. The surface is destroyed on both the good and the failing path.
bool Render(const CMetafileReader& reader, uint32_t width, uint32_t height, CPicture& picture, std::string& error) {
    if (!CheckSize(width, height, error)) return false;
    cairo_matrix_t fit = metafile::kIdentity;
    const metafile::SBoxD frame = reader.Frame();
    if (frame.valid && frame.Width() > 0 && frame.Height() > 0) {
        const double sx = width / frame.Width();
        const double sy = height / frame.Height();
        // Moves the frame's top left corner to pixel 0,0 and scales each axis on its own. A frame
        // from 100 to 300 drawn 400 pixels wide gives sx = 2 and an offset of -200, so 100 lands
        // on 0 and 300 on 400. Without a valid frame the identity stays.
        fit = {sx, 0, 0, sy, -frame.left * sx, -frame.top * sy};
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
    cairo_t* cr = cairo_create(surface);
    bool exhausted = false;
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
        // The page starts white, since a metafile only draws what its records ask for.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        metafile::CMetafileCanvas canvas(cr, metafile::KCanvasMode::kDraw, fit, width, height);
        reader.Play(canvas);
        // Read while the canvas still exists. Running out of work is no cairo error, so the status
        // below would not show it.
        exhausted = canvas.Exhausted();
    }
    // A cairo context keeps its first error, so one look after playing covers all the drawing
    // calls. It must come before cairo_destroy, and the flush before the pixels are read.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    bool ok = false;
    if (exhausted) {
        error = "The metafile asks for too much drawing";
    } else if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("Cannot draw the metafile: ") + cairo_status_to_string(status);
    } else if (!picture.Create(width, height, 24)) {
        error = picture.GetLastError();
    } else {
        const uint8_t* pixels = cairo_image_surface_get_data(surface);
        const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
        for (uint32_t row = 0; row < height; ++row) {
            const auto* source = reinterpret_cast<const uint32_t*>(pixels + row * stride);
            uint8_t* target = picture.GetBits(height - 1 - row);  // the picture's rows count from the bottom
            for (uint32_t x = 0; x < width; ++x) {
                // An RGB24 pixel is one native 32-bit number, so shifts pick the channels whatever
                // the byte order: 0x00112233 is stored as 0x33, 0x22, 0x11, that is blue, green,
                // red.
                target[3 * x] = static_cast<uint8_t>(source[x]);
                target[3 * x + 1] = static_cast<uint8_t>(source[x] >> 8);
                target[3 * x + 2] = static_cast<uint8_t>(source[x] >> 16);
            }
        }
        ok = true;
    }
    cairo_surface_destroy(surface);
    return ok;
}

// One codec serves both kinds, so an EMF file is reported as FORMAT_WMF too. The class has no
// fields; Decode keeps its work in locals.
class CMetafileCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_WMF; }
    const char* Name() const override { return "WMF"; }
    const char* FilterName() const override { return "WMF EMF files"; }
    const char* Patterns() const override { return "*.wmf;*.emf"; }
    const char* MimeTypes() const override { return "image/wmf;image/x-wmf;image/emf;image/x-emf;"; }
    bool Recognise(const uint8_t* head, size_t size) const override {
        return metafile::IsWmf(head, size) || metafile::IsEmf(head, size);
    }
    bool Decode(CKitFile& file, CPicture& picture) const override {
        const int64_t size = file.Size();
        if (size > kMaxFileSize) {
            picture.SetLastError("The metafile is too large");
            return false;
        }
        // A negative size becomes an empty buffer here instead of a huge size_t.
        std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(size, 0)));
        if (!file.Seek(0, SEEK_SET) || !file.ReadExact(data.data(), data.size())) {
            picture.SetLastError("Cannot read the metafile");
            return false;
        }
        std::string error;
        uint32_t width = 0;
        uint32_t height = 0;
        // The chain stops at the first step that fails, and that step has put its reason in error.
        // The buffer is declared before the reader, so it is destroyed after it.
        const auto reader = OpenMetafile(data.data(), data.size(), error);
        if (!reader || !PixelSize(*reader, kDecodeDpi, width, height, error) ||
            !Render(*reader, width, height, picture, error)) {
            picture.SetLastError(error);
            return false;
        }
        picture.SetXDPI(static_cast<long>(kDecodeDpi));
        picture.SetYDPI(static_cast<long>(kDecodeDpi));
        picture.SetNumFrames(1);
        return true;
    }
};

}  // namespace

// Finds the size without rendering to a picture. The result has the same limits as in Decode, so a
// large drawing reports its reduced size.
bool MeasureMetafile(const uint8_t* data, size_t size, double dpi, uint32_t& width, uint32_t& height,
                     std::string& error) {
    const auto reader = OpenMetafile(data, size, error);
    return reader && PixelSize(*reader, dpi, width, height, error);
}

// The drawing's frame is stretched to exactly the given width and height; a caller that wants to
// keep the shape must pass matching sides, for instance those from MeasureMetafile.
bool RenderMetafile(const uint8_t* data, size_t size, uint32_t width, uint32_t height, CPicture& picture,
                    std::string& error) {
    const auto reader = OpenMetafile(data, size, error);
    return reader && Render(*reader, width, height, picture, error);
}

// The instance is built on the first call and lives until the program ends, so callers may keep
// the reference.
const CCodec& MetafileCodec() {
    static const CMetafileCodec codec;
    return codec;
}
