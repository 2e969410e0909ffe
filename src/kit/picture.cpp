/*
 * Stores a picture as packed rows of 1, 4, 8 or 24 bits per pixel, with a palette up to 8 bits and
 * an optional alpha plane. Create empties the old state through Destroy before it sizes the new
 * one, and copies go through CopyFrom. Pixels are read and written by index up to 8 bits, where
 * SetPixelColor matches a colour through GetNearestIndex, and as blue, green, red bytes at 24.
 * Constructors return nothing, so a failed one shows only as an empty picture with an error text.
 */
#include "kit/picture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace {

// One limit for all pictures of the process. It guards no other data, so relaxed access is enough.
std::atomic<uint64_t> g_max_pixels{kDefaultMaxPixels};

std::string NotEnoughMemory(uint32_t width, uint32_t height) {
    return "Not enough memory for a " + std::to_string(width) + " × " + std::to_string(height) + " picture";
}

// Rounds up to a depth that can be stored: 2 becomes 4, 5 becomes 8, and both 16 and 32 become 24.
uint32_t RoundBpp(uint32_t bpp) {
    if (bpp <= 1) return 1;
    if (bpp <= 4) return 4;
    if (bpp <= 8) return 8;
    return 24;
}

// Squared distance without alpha; at most 3 * 255 * 255 = 195075, so an int holds it.
int ColourDistance(RGBQUAD a, RGBQUAD b) {
    const int dr = int(a.rgbRed) - b.rgbRed;
    const int dg = int(a.rgbGreen) - b.rgbGreen;
    const int db = int(a.rgbBlue) - b.rgbBlue;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

uint64_t MaxPixels() { return g_max_pixels.load(std::memory_order_relaxed); }

void SetMaxPixels(uint64_t limit) {
    // A limit of 0 is ignored and the previous one stays.
    if (limit > 0) g_max_pixels.store(limit, std::memory_order_relaxed);
}

CPicture::CPicture(uint32_t width, uint32_t height, uint32_t bpp, int type) { Create(width, height, bpp, type); }

CPicture::CPicture(const CPicture& src, bool copyPixels, bool copySelection, bool copyAlpha, KFill fill) {
    CopyFrom(src, copyPixels, copySelection, copyAlpha, fill);
}

CPicture::CPicture(const CPicture& src) { CopyFrom(src, true, true, true); }

CPicture& CPicture::operator=(const CPicture& src) {
    if (this != &src) CopyFrom(src, true, true, true);
    return *this;
}

bool CPicture::Create(uint32_t width, uint32_t height, uint32_t bpp, int type, KFill fill) {
    const int keepType = type;
    // Runs before the size checks, so a refused size also loses the old picture.
    Destroy();
    if (width == 0 || height == 0) {
        SetLastError("Invalid picture size");
        return false;
    }
    // The product is taken in 64 bits, where two 32-bit sides cannot wrap past the limit.
    if (width > kMaxDimension || height > kMaxDimension || uint64_t{width} * height > MaxPixels()) {
        SetLastError("Picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")");
        return false;
    }
    const uint32_t rounded = RoundBpp(bpp);
    // Rows are padded to whole 4-byte units: 10 pixels at 24 bits are 240 bits, and 271 / 32 * 4
    // gives 32 bytes.
    const uint32_t effWidth = ((width * rounded + 31) / 32) * 4;
    if (!m_pixels.Allocate(size_t{effWidth} * height, fill)) {
        SetLastError(NotEnoughMemory(width, height));
        return false;
    }
    // Gives 2, 16 or 256 zeroed entries, or none at 24 bits; the caller has to fill in the
    // colours.
    m_palette.assign(rounded <= 8 ? (size_t{1} << rounded) : 0, RGBQUAD{});
    // Set only once the memory is there, so a failure leaves the zeros from Destroy.
    m_bpp = rounded;
    m_row_stride = effWidth;
    m_type = keepType;
    m_width = width;
    m_height = height;
    // Has to come last, as it works from the size fields set above.
    if (fill == KFill::Overwritten) ClearRowPadding();
    return true;
}

// A writer fills the pixels, not the padding after them; a new mapping already reads 0 there.
void CPicture::ClearRowPadding() {
    // 10 pixels at 24 bits use 30 bytes of a 32-byte row, which leaves 2 to clear.
    const size_t usedBytes = (size_t{m_width} * m_bpp + 7) / 8;
    if (m_pixels.ReadsAsZero() || usedBytes >= m_row_stride) return;
    for (uint32_t y = 0; y < m_height; ++y)
        std::memset(m_pixels.Data() + size_t{y} * m_row_stride + usedBytes, 0, m_row_stride - usedBytes);
}

// Resets what belongs to the image itself. Settings such as type, resolution, JPEG quality and
// background colour stay, and so does the last error.
void CPicture::Destroy() {
    m_width = m_height = m_bpp = m_row_stride = 0;
    m_pixels.Release();
    m_palette.clear();
    m_alpha.clear();
    // clear alone keeps the capacity, so this asks for the memory to be given back.
    m_alpha.shrink_to_fit();
    m_selection.clear();
    m_selection.shrink_to_fit();
    m_selection_box = SRect{};
    m_exact_values.reset();
    m_trans_index = -1;
    m_trans_colour = RGBQUAD{};
    m_alpha_max = 255;
    m_alpha_palette_enabled = false;
    m_num_frames = 0;
    m_frame_delay = 0;
    m_disposal = 0;
    m_metadata.reset();
}

void CPicture::Copy(const CPicture& src, bool copyPixels, bool copySelection, bool copyAlpha) {
    // Copying onto itself with a flag off would wipe the picture's own alpha or selection.
    if (this != &src) CopyFrom(src, copyPixels, copySelection, copyAlpha);
}

void CPicture::CopyFrom(const CPicture& src, bool copyPixels, bool copySelection, bool copyAlpha, KFill fill) {
    // The pixels come first, so that a failure is known before any other field changes.
    const bool copied = copyPixels ? m_pixels.CopyFrom(src.m_pixels) : m_pixels.Allocate(src.m_pixels.Size(), fill);
    if (!copied) {
        Destroy();
        // The size comes from src, because Destroy has just zeroed this picture's own.
        SetLastError(NotEnoughMemory(src.m_width, src.m_height));
        return;
    }
    m_width = src.m_width;
    m_height = src.m_height;
    m_bpp = src.m_bpp;
    m_row_stride = src.m_row_stride;
    m_palette = src.m_palette;
    if (copyAlpha) m_alpha = src.m_alpha;
    else m_alpha.clear();
    if (copySelection) {
        m_selection = src.m_selection;
        m_selection_box = src.m_selection_box;
    } else {
        m_selection.clear();
        m_selection_box = SRect{};
    }
    // These values describe the pixels, so they go along only when the pixels do.
    m_exact_values = copyPixels ? src.m_exact_values : nullptr;
    m_trans_index = src.m_trans_index;
    m_trans_colour = src.m_trans_colour;
    m_bk_colour = src.m_bk_colour;
    m_alpha_max = src.m_alpha_max;
    m_alpha_palette_enabled = src.m_alpha_palette_enabled;
    m_type = src.m_type;
    m_jpeg_quality = src.m_jpeg_quality;
    m_xdpi = src.m_xdpi;
    m_ydpi = src.m_ydpi;
    m_codec_option = src.m_codec_option;
    m_dither_on_save = src.m_dither_on_save;
    m_metadata = src.m_metadata;
    m_num_frames = src.m_num_frames;
    m_frame = src.m_frame;
    m_frame_delay = src.m_frame_delay;
    m_disposal = src.m_disposal;
    m_loops = src.m_loops;
    // A successful copy takes over the error text of src as well.
    m_last_error = src.m_last_error;
    if (!copyPixels && fill == KFill::Overwritten) ClearRowPadding();
}

// Moves the planes out and leaves the size fields as they are. Until RestorePlanes puts planes
// back, those fields describe pixels that are gone, so rows must not be used in between.
CPicture::SPlanes CPicture::TakePlanes() {
    return SPlanes{std::exchange(m_pixels, {}), std::exchange(m_alpha, {}), std::exchange(m_selection, {})};
}

// Nothing is checked here: the planes must fit the picture's current size and depth.
void CPicture::RestorePlanes(SPlanes planes) {
    m_pixels = std::move(planes.pixels);
    m_alpha = std::move(planes.alpha);
    m_selection = std::move(planes.selection);
}

// Exchanges buffers without copying pixels. A field added to the class has to be added here and in
// CopyFrom, or it stays behind with the wrong picture.
void CPicture::Swap(CPicture& other) {
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_bpp, other.m_bpp);
    std::swap(m_row_stride, other.m_row_stride);
    m_pixels.Swap(other.m_pixels);
    m_palette.swap(other.m_palette);
    m_alpha.swap(other.m_alpha);
    m_selection.swap(other.m_selection);
    std::swap(m_selection_box, other.m_selection_box);
    m_exact_values.swap(other.m_exact_values);
    std::swap(m_trans_index, other.m_trans_index);
    std::swap(m_trans_colour, other.m_trans_colour);
    std::swap(m_bk_colour, other.m_bk_colour);
    std::swap(m_alpha_max, other.m_alpha_max);
    std::swap(m_alpha_palette_enabled, other.m_alpha_palette_enabled);
    std::swap(m_type, other.m_type);
    std::swap(m_jpeg_quality, other.m_jpeg_quality);
    std::swap(m_xdpi, other.m_xdpi);
    std::swap(m_ydpi, other.m_ydpi);
    std::swap(m_codec_option, other.m_codec_option);
    std::swap(m_dither_on_save, other.m_dither_on_save);
    m_metadata.swap(other.m_metadata);
    std::swap(m_num_frames, other.m_num_frames);
    std::swap(m_frame, other.m_frame);
    std::swap(m_frame_delay, other.m_frame_delay);
    std::swap(m_disposal, other.m_disposal);
    std::swap(m_loops, other.m_loops);
    m_last_error.swap(other.m_last_error);
}

// The reference may point into the picture's own object, so do not keep it across SetMetadata or
// Destroy.
const SPictureMetadata& CPicture::GetMetadata() const {
    static const SPictureMetadata kNone;
    return m_metadata ? *m_metadata : kNone;
}

void CPicture::SetMetadata(SPictureMetadata metadata) {
    // An empty set is stored as no object, for which GetMetadata returns its static one. A filled
    // set is const, so copied pictures can share it.
    if (metadata.IsEmpty()) m_metadata.reset();
    else m_metadata = std::make_shared<const SPictureMetadata>(std::move(metadata));
}

// Null past the last row. The offset is computed as size_t, so that a large picture does not wrap
// at 32 bits where size_t is wider.
uint8_t* CPicture::GetBits(uint32_t y) { return y < m_height ? m_pixels.Data() + size_t{y} * m_row_stride : nullptr; }

const uint8_t* CPicture::GetBits(uint32_t y) const {
    return y < m_height ? m_pixels.Data() + size_t{y} * m_row_stride : nullptr;
}

void CPicture::SetPalette(const RGBQUAD* palette, uint32_t count) {
    if (!palette) return;
    // Surplus entries are dropped, and with a smaller count the rest of the palette stays. The
    // depth does not change.
    std::copy_n(palette, std::min<size_t>(count, m_palette.size()), m_palette.begin());
}

RGBQUAD CPicture::GetPaletteColor(uint8_t index) const {
    return index < m_palette.size() ? m_palette[index] : RGBQUAD{};
}

void CPicture::SetPaletteColor(uint8_t index, RGBQUAD colour) {
    if (index < m_palette.size()) m_palette[index] = colour;
}

void CPicture::SetGrayPalette() {
    const size_t n = m_palette.size();
    // Also keeps the division by n - 1 below from being one by zero.
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i) {
        // Spreads 0 to 255 evenly: with 16 entries the step is 17, so entry 5 is 85; with 256 each
        // entry equals its index.
        const auto v = static_cast<uint8_t>(i * 255 / (n - 1));
        m_palette[i] = RGBQUAD{v, v, v, 0};
    }
}

uint8_t CPicture::GetNearestIndex(RGBQUAD colour) const {
    size_t best = 0;
    // Above the largest possible distance, so the first entry is taken at once. An empty palette
    // returns 0.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < m_palette.size(); ++i) {
        const int d = ColourDistance(colour, m_palette[i]);
        // Strictly less, so the first of equally near entries wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t CPicture::GetPixelIndex(long x, long y) const {
    if (!IsValid() || m_bpp > 8) return 0;
    // A position outside reads the pixel at 0, 0 and not a fixed value.
    if (!IsInside(x, y)) x = y = 0;
    const uint8_t* row = GetBits(static_cast<uint32_t>(y));
    switch (m_bpp) {
    case 8: return row[x];
    // The left pixel of a pair is in the high half: in 0xA3 an even x reads 10 and an odd x reads
    // 3.
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted down by 5.
    default: return (row[x >> 3] >> (7 - (x & 7))) & 0x01;
    }
}

void CPicture::SetPixelIndex(long x, long y, uint8_t index) {
    // Unlike reading, writing outside does nothing.
    if (!IsInside(x, y) || m_bpp > 8) return;
    uint8_t* row = GetBits(static_cast<uint32_t>(y));
    switch (m_bpp) {
    case 8: row[x] = index; break;
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        // Clears and sets only this pixel's half, so its neighbour survives. The index is cut to 4
        // bits: 18 is stored as 2.
        row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
        break;
    }
    default: {
        const int shift = 7 - (x & 7);
        row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << shift)) | ((index & 1) << shift));
    }
    }
}

RGBQUAD CPicture::GetTransColor() const {
    // Up to 8 bits a valid index decides, so the result follows palette changes; otherwise the
    // stored colour is used.
    if (m_bpp <= 8 && m_trans_index >= 0 && static_cast<size_t>(m_trans_index) < m_palette.size())
        return m_palette[static_cast<size_t>(m_trans_index)];
    return m_trans_colour;
}

RGBQUAD CPicture::GetPixelColor(long x, long y, bool getAlpha) const {
    if (!IsValid()) return RGBQUAD{};
    if (!IsInside(x, y)) {
        // Outside a transparent picture lies its transparent colour; other pictures give the pixel
        // at 0, 0.
        if (IsTransparent()) return GetTransColor();
        x = y = 0;
    }
    RGBQUAD colour;
    if (m_bpp > 8) {
        const uint8_t* p = GetBits(static_cast<uint32_t>(y)) + x * 3;
        colour = RGBQUAD{p[0], p[1], p[2], 0};
    } else {
        colour = m_palette[GetPixelIndex(x, y)];
        // The palette's fourth byte counts as alpha only when that is enabled.
        if (!m_alpha_palette_enabled) colour.rgbReserved = 0;
    }
    // Comes last so that the alpha plane overrides the palette's alpha.
    if (getAlpha && AlphaIsValid()) colour.rgbReserved = m_alpha[size_t{static_cast<uint32_t>(y)} * m_width + x];
    return colour;
}

void CPicture::SetPixelColor(long x, long y, RGBQUAD colour, bool setAlpha) {
    if (!IsInside(x, y)) return;
    if (m_bpp > 8) {
        uint8_t* p = GetBits(static_cast<uint32_t>(y)) + x * 3;
        p[0] = colour.rgbBlue;
        p[1] = colour.rgbGreen;
        p[2] = colour.rgbRed;
    } else {
        // Searches the palette for each call, which is slow when used for a whole picture.
        SetPixelIndex(x, y, GetNearestIndex(colour));
    }
    if (setAlpha) AlphaSet(x, y, colour.rgbReserved);
}

uint8_t* CPicture::AlphaGetPointer(uint32_t x, uint32_t y) {
    // Alpha rows have no padding, so a row starts at y * m_width and not at a multiple of the
    // pixel stride.
    return AlphaIsValid() && x < m_width && y < m_height ? m_alpha.data() + size_t{y} * m_width + x : nullptr;
}

const uint8_t* CPicture::AlphaGetPointer(uint32_t x, uint32_t y) const {
    return AlphaIsValid() && x < m_width && y < m_height ? m_alpha.data() + size_t{y} * m_width + x : nullptr;
}

uint8_t CPicture::AlphaGet(long x, long y) const {
    // This 0 looks the same as a stored 0; test AlphaIsValid first where the difference matters.
    if (!AlphaIsValid() || !IsInside(x, y)) return 0;
    return m_alpha[size_t{static_cast<uint32_t>(y)} * m_width + x];
}

void CPicture::AlphaSet(long x, long y, uint8_t level) {
    if (AlphaIsValid() && IsInside(x, y)) m_alpha[size_t{static_cast<uint32_t>(y)} * m_width + x] = level;
}

bool CPicture::AlphaCreate() {
    if (!IsValid()) return false;
    // An existing plane keeps its levels; only a new one starts at 255.
    if (!AlphaIsValid()) m_alpha.assign(size_t{m_width} * m_height, 255);
    return true;
}

void CPicture::AlphaDelete() {
    m_alpha.clear();
    m_alpha.shrink_to_fit();
}

// Sets the levels to 0 but keeps the plane, which AlphaDelete would remove. Without a plane it
// does nothing.
void CPicture::AlphaClear() { std::fill(m_alpha.begin(), m_alpha.end(), uint8_t{0}); }
