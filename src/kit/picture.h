#pragma once
// CPicture: one picture of the imaging kit.
//
// Pixels are stored as a device-independent bitmap: rows bottom-up (row 0 is the bottom row),
// each row padded to 4 bytes; 1, 4 or 8 bits per pixel index a palette, 24 bits are blue, green,
// red. Alpha is an optional 8-bit plane of its own (same row order, no padding). The operations
// are grouped by concern, one source file each (picture.cpp core, geometry.cpp, colour.cpp,
// depth.cpp, filters.cpp, channels.cpp, fft.cpp, alpha.cpp, selection.cpp, text.cpp,
// display.cpp, picture_io.cpp). Operations return false on failure and leave a last-error text.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_file.h"
#include "kit/kit_types.h"

// Decoders refuse pictures with more pixels than this (decompression bombs).
constexpr uint64_t kMaxPixels = uint64_t{1} << 27;
// Largest width or height a picture may have.
constexpr uint32_t kMaxDimension = 1u << 17;

class CPicture {
public:
    CPicture() = default;
    // bpp is rounded up to 1, 4, 8 or 24; palette all black, pixels 0.
    CPicture(uint32_t width, uint32_t height, uint32_t bpp, int type = FORMAT_UNKNOWN);
    // Same size, depth, type and palette; pixels, selection and alpha copied only when asked.
    CPicture(const CPicture& src, bool copyPixels, bool copySelection = true, bool copyAlpha = true);
    CPicture(const CPicture& src);
    // Reads a file: the hinted format first, then whatever the content is. Unreadable: width 0.
    explicit CPicture(const std::string& path, int typeHint = FORMAT_UNKNOWN);
    CPicture(const uint8_t* data, size_t size, int typeHint = FORMAT_UNKNOWN);
    CPicture& operator=(const CPicture& src);
    ~CPicture() = default;

    // ---- life cycle (picture.cpp)
    bool Create(uint32_t width, uint32_t height, uint32_t bpp, int type = FORMAT_UNKNOWN);
    void Copy(const CPicture& src, bool copyPixels = true, bool copySelection = true, bool copyAlpha = true);
    void Destroy();
    // Exchanges everything but the progress and cancel flags.
    void Swap(CPicture& other);
    bool IsValid() const { return m_width > 0 && m_height > 0; }

    // ---- geometry of the storage
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetBpp() const { return m_bpp; }
    // Bytes per stored row (4-byte aligned).
    uint32_t GetEffWidth() const { return m_eff_width; }
    size_t GetImageSize() const { return m_pixels.size(); }
    // Row y counted from the bottom; nullptr outside the picture.
    uint8_t* GetBits(uint32_t y = 0);
    const uint8_t* GetBits(uint32_t y = 0) const;

    // ---- palette
    // Entries in the palette: 2^bpp for palette pictures, 0 for 24 bits.
    uint32_t GetNumColors() const { return static_cast<uint32_t>(m_palette.size()); }
    RGBQUAD* GetPalette() { return m_palette.empty() ? nullptr : m_palette.data(); }
    const RGBQUAD* GetPalette() const { return m_palette.empty() ? nullptr : m_palette.data(); }
    // Copies up to GetNumColors() entries; the rest stay as they were.
    void SetPalette(const RGBQUAD* palette, uint32_t count);
    RGBQUAD GetPaletteColor(uint8_t index) const;
    void SetPaletteColor(uint8_t index, RGBQUAD colour);
    void SetGrayPalette();
    // Nearest palette entry by least squared RGB distance, first on ties.
    uint8_t GetNearestIndex(RGBQUAD colour) const;

    // ---- pixels
    bool IsInside(long x, long y) const {
        return x >= 0 && y >= 0 && x < static_cast<long>(m_width) && y < static_cast<long>(m_height);
    }
    // Outside: the transparent colour if one is set, else pixel (0, 0).
    // Reserved byte = alpha when the picture has an alpha channel (and getAlpha).
    RGBQUAD GetPixelColor(long x, long y, bool getAlpha = true) const;
    // Palette pictures: the stored index; 24 bits: 0. Outside: the index at (0, 0).
    uint8_t GetPixelIndex(long x, long y) const;
    // Outside: ignored. Palette pictures take the nearest entry. Alpha written only when asked.
    void SetPixelColor(long x, long y, RGBQUAD colour, bool setAlpha = false);
    void SetPixelColor(long x, long y, COLORREF colour) { SetPixelColor(x, y, RGBtoRGBQUAD(colour), false); }
    void SetPixelIndex(long x, long y, uint8_t index);

    // ---- transparency and background
    long GetTransIndex() const { return m_trans_index; }
    void SetTransIndex(long index) { m_trans_index = index; }
    RGBQUAD GetTransColor() const;
    void SetTransColor(RGBQUAD colour) { m_trans_colour = colour; }
    bool IsTransparent() const { return m_trans_index >= 0; }
    RGBQUAD GetBkColor() const { return m_bk_colour; }
    void SetBkColor(RGBQUAD colour) { m_bk_colour = colour; }

    // ---- alpha plane (accessors in picture.cpp, operations in alpha.cpp)
    bool AlphaIsValid() const { return !m_alpha.empty(); }
    uint8_t* AlphaGetPointer(uint32_t x = 0, uint32_t y = 0);
    const uint8_t* AlphaGetPointer(uint32_t x = 0, uint32_t y = 0) const;
    uint8_t AlphaGet(long x, long y) const;
    void AlphaSet(long x, long y, uint8_t level);
    bool AlphaCreate();          // fully opaque plane
    void AlphaDelete();
    void AlphaClear();           // every value 0
    bool AlphaSet(uint8_t level);
    bool AlphaSet(const CPicture& from);  // from a grey picture of the same size
    bool AlphaInvert();
    bool AlphaStrip();           // blends against the background colour and drops alpha
    bool AlphaSplit(CPicture* dest) const;
    uint8_t AlphaGetMax() const { return m_alpha_max; }
    void AlphaSetMax(uint8_t level) { m_alpha_max = level; }
    bool AlphaPaletteIsValid() const;
    bool AlphaPaletteIsEnabled() const { return m_alpha_palette_enabled; }
    void AlphaPaletteEnable(bool enable) { m_alpha_palette_enabled = enable; }

    // ---- selection (selection.cpp); a mask plane like alpha, rows bottom-up
    bool SelectionIsValid() const { return !m_selection.empty(); }
    bool SelectionCreate();
    bool SelectionDelete();
    bool SelectionClear();
    bool SelectionAddPolygon(const KPoint* points, long count);
    bool SelectionIsInside(long x, long y) const;
    // Box of the selection with rows counted from the bottom: left, top (highest row), right, bottom.
    KRect SelectionGetBox() const { return m_selection_box; }

    // ---- file facts and encoder settings
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    uint8_t GetJpegQuality() const { return m_jpeg_quality; }
    void SetJpegQuality(uint8_t quality) { m_jpeg_quality = quality; }
    long GetXDPI() const { return m_xdpi; }
    long GetYDPI() const { return m_ydpi; }
    void SetXDPI(long dpi) { m_xdpi = dpi; }
    void SetYDPI(long dpi) { m_ydpi = dpi; }
    // TIFF compression code (0 the encoder's choice) also read by the GIF encoder.
    uint32_t GetCodecOption() const { return m_codec_option; }
    void SetCodecOption(uint32_t option) { m_codec_option = option; }

    // ---- frames of multi-frame files
    long GetNumFrames() const { return m_num_frames; }
    void SetNumFrames(long count) { m_num_frames = count; }
    long GetFrame() const { return m_frame; }
    // Chooses the frame the next Load or Decode reads.
    void SetFrame(long frame) { m_frame = frame; }
    uint32_t GetFrameDelay() const { return m_frame_delay; }  // hundredths of a second
    void SetFrameDelay(uint32_t delay) { m_frame_delay = delay; }
    uint8_t GetDisposalMethod() const { return m_disposal; }
    void SetDisposalMethod(uint8_t method) { m_disposal = method; }
    int GetLoops() const { return m_loops; }  // 0 forever
    void SetLoops(int loops) { m_loops = loops; }

    // ---- progress (0-100) and cancel flag, shared with other threads
    long GetProgress() const { return m_progress.load(std::memory_order_relaxed); }
    void SetProgress(long value) { m_progress.store(value, std::memory_order_relaxed); }
    long GetEscape() const { return m_escape.load(std::memory_order_relaxed); }
    void SetEscape(long value) { m_escape.store(value, std::memory_order_relaxed); }

    const char* GetLastError() const { return m_last_error.c_str(); }
    void SetLastError(std::string text) { m_last_error = std::move(text); }

    // ---- files and memory (picture_io.cpp)
    bool Load(const std::string& path, int typeHint = FORMAT_UNKNOWN);
    bool Decode(CKitFile& file, int typeHint = FORMAT_UNKNOWN);
    bool Decode(const uint8_t* data, size_t size, int typeHint = FORMAT_UNKNOWN);
    // Writes a temporary file beside path and renames it into place: a failed save keeps the old file.
    bool Save(const std::string& path, int type);
    bool Encode(CKitFile& file, int type);
    bool Encode(std::vector<uint8_t>& buffer, int type);
    // Several pictures in one file: multi-page TIFF or animated GIF. The GIF writer takes its loop
    // count from the first picture; localColourTables false writes one global colour table.
    static bool Encode(CKitFile& file, const std::vector<CPicture*>& pictures, int type,
                       bool localColourTables, std::string* error = nullptr);
    // Recognises a format from the first bytes of a file; FORMAT_UNKNOWN when none fits.
    static int DetectFormat(const uint8_t* head, size_t size);

    // ---- device-independent bitmap block: BITMAPINFOHEADER, colour table, pixels
    std::vector<uint8_t> CopyToDib() const;
    bool CreateFromDib(const uint8_t* dib, size_t size);

    // ---- geometry (geometry.cpp); a destination, when given, receives the result instead
    bool Mirror();
    bool Flip();
    bool RotateLeft(CPicture* dest = nullptr);
    bool RotateRight(CPicture* dest = nullptr);
    bool Rotate(float angle, CPicture* dest = nullptr);
    // mode 1 nearest pixel, 2 bicubic, other bilinear.
    bool Resample(long newWidth, long newHeight, int mode = 0, CPicture* dest = nullptr);
    // Rows counted from the top; right and bottom inclusive.
    bool Crop(long left, long top, long right, long bottom, CPicture* dest = nullptr);

    // ---- colour (colour.cpp)
    bool Negative();
    bool GrayScale();
    bool IsGrayScale() const;
    bool Threshold(uint8_t level);
    bool Colorize(uint8_t hue, uint8_t saturation);
    bool ShiftRGB(long red, long green, long blue);
    bool Light(long brightness, long contrast = 100);
    bool Gamma(float gamma);
    bool Noise(long level);
    bool HistogramStretch();
    bool HistogramEqualize();
    bool HistogramNormalize();
    bool HistogramLog();
    bool HistogramRoot();
    // Fills the four tables of 256 counts (any may be null); returns the largest count.
    long Histogram(long* red, long* green, long* blue, long* grey, long colourSpace = 0) const;
    float Mean() const;
    bool HuePalette(float correction = 1.0f);
    static RGBQUAD RGBtoHSL(RGBQUAD rgb);
    static RGBQUAD HSLtoRGB(RGBQUAD hsl);

    // ---- depth (depth.cpp)
    bool IncreaseBpp(uint32_t bits);
    // palette null: the kit's standard palette for that depth.
    bool DecreaseBpp(uint32_t bits, bool errorDiffusion, const RGBQUAD* palette = nullptr,
                     uint32_t paletteSize = 0);
    bool Dither(long method);  // 0 Floyd-Steinberg, 1 ordered
    void SetStdPalette();

    // ---- filters (filters.cpp)
    bool Filter(const long* kernel, long size, long divisor, long offset);
    bool Median(long size);
    bool Erode(long size);
    bool Dilate(long size);
    bool Contour();
    bool Repair(float radius, long iterations, long colourSpace);

    // ---- channels and Fourier (channels.cpp, fft.cpp)
    bool SplitRGB(CPicture* red, CPicture* green, CPicture* blue) const;
    bool SplitYUV(CPicture* y, CPicture* u, CPicture* v) const;
    bool SplitHSL(CPicture* h, CPicture* s, CPicture* l) const;
    bool SplitYIQ(CPicture* y, CPicture* i, CPicture* q) const;
    bool SplitXYZ(CPicture* x, CPicture* y, CPicture* z) const;
    bool SplitCMYK(CPicture* c, CPicture* m, CPicture* y, CPicture* k) const;
    // colourSpace: 0 RGB, 1 YUV, 2 HSL, 3 YIQ, 4 XYZ. alpha may be null.
    bool Combine(const CPicture* c1, const CPicture* c2, const CPicture* c3, const CPicture* alpha,
                 long colourSpace);
    bool FFT2(CPicture* srcReal, CPicture* srcImag, CPicture* dstReal, CPicture* dstImag,
              long direction = 1, bool force = true, bool magnitude = true);

    // ---- text (text.cpp); x, y of the text box's top-left, rows counted from the top
    bool DrawTextA(void* deviceContext, long x, long y, const std::string& text, COLORREF colour,
                   const std::string& face, long height, long weight, bool italic, bool underline,
                   bool setAlpha = false);

private:
    void AllocatePlanes();
    void CopyFrom(const CPicture& src, bool copyPixels, bool copySelection, bool copyAlpha);

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_bpp = 0;
    uint32_t m_eff_width = 0;
    std::vector<uint8_t> m_pixels;
    std::vector<RGBQUAD> m_palette;
    std::vector<uint8_t> m_alpha;
    std::vector<uint8_t> m_selection;
    KRect m_selection_box;

    long m_trans_index = -1;
    RGBQUAD m_trans_colour;
    RGBQUAD m_bk_colour;
    uint8_t m_alpha_max = 255;
    bool m_alpha_palette_enabled = false;

    int m_type = FORMAT_UNKNOWN;
    uint8_t m_jpeg_quality = 0;
    long m_xdpi = 96;
    long m_ydpi = 96;
    uint32_t m_codec_option = 0;

    long m_num_frames = 0;
    long m_frame = 0;
    uint32_t m_frame_delay = 0;
    uint8_t m_disposal = 0;
    int m_loops = 0;

    std::atomic<long> m_progress{0};
    std::atomic<long> m_escape{0};
    std::string m_last_error;
};
