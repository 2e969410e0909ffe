#pragma once
// CPicture: one picture of the imaging kit.
//
// Pixels are stored as a device-independent bitmap: rows bottom-up (row 0 is the bottom row),
// each row padded to 4 bytes; 1, 4 or 8 bits per pixel index a palette, 24 bits are blue, green,
// red. Alpha is an optional 8-bit plane of its own (same row order, no padding). The operations
// are grouped by concern, one source file each (picture.cpp core, geometry.cpp, colour.cpp,
// depth.cpp, filters.cpp, channels.cpp, fft.cpp, alpha.cpp, selection.cpp, text.cpp,
// display.cpp). Operations return false on failure and leave a last-error text. Files are read and
// written by the codecs (kit/codecs/picture_files.h), which fill and read pictures from above.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit_file.h"
#include "kit/kit_types.h"
#include "kit/metadata.h"
#include "kit/pixel_buffer.h"

// The default limit on a picture's pixels: it stops decompression bombs without refusing the
// pictures of cameras and panoramas.
constexpr uint64_t kDefaultMaxPixels = 1'000'000'000;
// The kit and its decoders refuse pictures with more pixels than this, process-wide (a setting).
uint64_t MaxPixels();
// A limit of 0 is ignored.
void SetMaxPixels(uint64_t limit);
// Largest width or height a picture may have.
constexpr uint32_t kMaxDimension = 1u << 17;

class CPicture {
public:
    CPicture() = default;
    // bpp is rounded up to 1, 4, 8 or 24; palette all black, pixels 0.
    CPicture(uint32_t width, uint32_t height, uint32_t bpp, int type = FORMAT_UNKNOWN);
    // Same size, depth, type and palette; pixels, selection and alpha copied only when asked.
    // Pixels not copied are made as fill says (Overwritten: row padding still reads 0).
    CPicture(const CPicture& src, bool copyPixels, bool copySelection = true, bool copyAlpha = true,
             KFill fill = KFill::Zeroed);
    CPicture(const CPicture& src);
    CPicture& operator=(const CPicture& src);
    ~CPicture() = default;

    // ---- life cycle (picture.cpp)
    // Overwritten promises that every pixel of every row is written before anything reads the
    // picture (the row padding stays 0 either way); see pixel_buffer.h.
    bool Create(uint32_t width, uint32_t height, uint32_t bpp, int type = FORMAT_UNKNOWN, KFill fill = KFill::Zeroed);
    void Copy(const CPicture& src, bool copyPixels = true, bool copySelection = true, bool copyAlpha = true);
    void Destroy();
    // Exchanges everything but the progress and cancel flags.
    void Swap(CPicture& other);
    bool IsValid() const { return m_width > 0 && m_height > 0; }
    // The pixel, alpha and selection planes, moved out so that they can be kept elsewhere (packed by
    // the undo history); every other attribute stays. Until RestorePlanes the picture must not be used.
    struct SPlanes {
        CPixelBuffer pixels;
        std::vector<uint8_t> alpha;
        std::vector<uint8_t> selection;
    };
    SPlanes TakePlanes();
    void RestorePlanes(SPlanes planes);

    // ---- geometry of the storage
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetBpp() const { return m_bpp; }
    // Bytes per stored row (4-byte aligned).
    uint32_t GetRowStride() const { return m_row_stride; }
    size_t GetImageSize() const { return m_pixels.Size(); }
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
    bool AlphaCreate();  // fully opaque plane
    void AlphaDelete();
    void AlphaClear();                    // every value 0
    bool AlphaSet(uint8_t level);         // every value; makes the plane when there is none
    bool AlphaSet(const CPicture& from);  // the grey levels of a picture of the same size
    bool AlphaInvert();
    // Blends the pixels over the background colour by their alpha (plane, or palette alpha when in
    // use) scaled by the opacity level, then drops the alpha. Palette pictures with a plane become 24 bits.
    bool AlphaStrip();
    bool AlphaSplit(CPicture* dest) const;  // the plane as an 8-bit grey picture
    // Opacity level: scales every alpha value when the picture is shown or stripped.
    uint8_t AlphaGetMax() const { return m_alpha_max; }
    void AlphaSetMax(uint8_t level) { m_alpha_max = level; }
    // True when the picture has a palette whose reserved bytes carry alpha (any of them non-zero).
    bool AlphaPaletteIsValid() const;
    bool AlphaPaletteIsEnabled() const { return m_alpha_palette_enabled; }
    void AlphaPaletteEnable(bool enable) { m_alpha_palette_enabled = enable; }

    // ---- selection (selection.cpp); a mask plane like alpha, rows bottom-up
    bool SelectionIsValid() const { return !m_selection.empty(); }
    bool SelectionCreate();  // an empty selection
    bool SelectionDelete();
    bool SelectionClear();  // empties the selection, making it when there is none
    // Adds a closed polygon (at least 3 points, rows from the bottom): its outline and every pixel
    // it encloses by the non-zero winding rule. Parts outside the picture are dropped.
    bool SelectionAddPolygon(const SPoint* points, long count);
    // Without a selection every pixel of the picture counts as selected.
    bool SelectionIsInside(long x, long y) const;
    // Box of the selection with rows counted from the bottom: left, top (highest row), right, bottom,
    // all inclusive; all 0 when the selection holds nothing.
    SRect SelectionGetBox() const { return m_selection_box; }

    // ---- file facts and encoder settings
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    uint8_t GetJpegQuality() const { return m_jpeg_quality; }
    void SetJpegQuality(uint8_t quality) { m_jpeg_quality = quality; }
    long GetXDPI() const { return m_xdpi; }
    long GetYDPI() const { return m_ydpi; }
    void SetXDPI(long dpi) { m_xdpi = dpi; }
    void SetYDPI(long dpi) { m_ydpi = dpi; }
    // EXIF, XMP and colour profile: read by the codecs, kept through copies and operations, written
    // back by the codecs whose format holds them (EXIF through ExifForWriting).
    const SPictureMetadata& GetMetadata() const;
    void SetMetadata(SPictureMetadata metadata);
    // TIFF compression code (0 the encoder's choice).
    uint32_t GetCodecOption() const { return m_codec_option; }
    void SetCodecOption(uint32_t option) { m_codec_option = option; }
    // Whether an encoder that must lower the colours (GIF) spreads each pixel's error to its
    // neighbours instead of taking the nearest colour of its palette.
    bool GetDitherOnSave() const { return m_dither_on_save; }
    void SetDitherOnSave(bool dither) { m_dither_on_save = dither; }

    // ---- frames of multi-frame files
    long GetNumFrames() const { return m_num_frames; }
    void SetNumFrames(long count) { m_num_frames = count; }
    long GetFrame() const { return m_frame; }
    // Chooses the frame the next LoadPicture or DecodePicture reads.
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
    bool IsCancelRequested() const { return m_cancel_requested.load(std::memory_order_relaxed); }
    void RequestCancel(bool requested) { m_cancel_requested.store(requested, std::memory_order_relaxed); }

    const char* GetLastError() const { return m_last_error.c_str(); }
    // Const so that operations which leave the picture alone can still say why they failed.
    void SetLastError(std::string text) const { m_last_error = std::move(text); }

    // ---- geometry (geometry.cpp); a destination, when given, receives the result instead.
    // Pixels, alpha plane and selection move together; moving pixels keeps the depth and palette.
    // Long operations raise the progress value and stop, returning false, at the cancel flag.
    bool Mirror();
    bool Flip();
    bool RotateLeft(CPicture* dest = nullptr);   // anticlockwise as seen on screen
    bool RotateRight(CPicture* dest = nullptr);  // clockwise
    // Positive angles in degrees turn clockwise, about the picture's centre. Whole quarter turns are
    // exact (the picture itself, RotateRight, a half turn, RotateLeft). Other angles give the size
    // that holds the turned corners; each pixel takes the source pixel under its centre turned back,
    // or the outside colour (the transparent colour if set, else pixel (0, 0); alpha 0) where that
    // is not in the picture.
    bool Rotate(float angle, CPicture* dest = nullptr);
    // mode 1 nearest pixel (source x = trunc(x * W / newWidth), y likewise); 2 bicubic, other
    // bilinear: these average every source pixel on reductions and make palette pictures 24-bit
    // (grey ones stay 8-bit grey). Sizes below 1 are refused.
    bool Resample(long newWidth, long newHeight, int mode = 0, CPicture* dest = nullptr);
    // Rows counted from the top; right and bottom inclusive; clipped to the picture.
    bool Crop(long left, long top, long right, long bottom, CPicture* dest = nullptr);

    // ---- colour (colour.cpp). Maps of one colour to another change only the palette of palette
    // pictures, and the transparent colour of 24-bit ones along with their pixels.
    bool Negative();
    bool GrayScale();                                // to 8 bits with the grey ramp palette, by luminance
    bool IsGrayScale() const;                        // a palette picture whose palette is the grey ramp of its depth
    bool Threshold(uint8_t level);                   // grey levels above level become 255, the others 0 (8-bit grey)
    bool Colorize(uint8_t hue, uint8_t saturation);  // each colour keeps its HSL lightness only
    bool ShiftRGB(long red, long green, long blue);  // added to the channels, clamped
    // Each channel v becomes 128 + (v - 128) * contrast / 100 + brightness, clamped.
    bool Light(long brightness, long contrast = 100);
    bool Gamma(float gamma);  // v = 255 * (v / 255)^(1 / gamma); gamma must be positive
    // Adds to each channel a random value spread evenly over level levels around 0; palette
    // pictures other than grey ones become 24-bit.
    bool Noise(long level);
    bool HistogramStretch();    // the darkest channel level to 0, the lightest to 255, all alike
    bool HistogramEqualize();   // each channel by its own cumulative counts
    bool HistogramNormalize();  // each channel stretched, ignoring its extreme half per cent
    bool HistogramLog();        // v = 255 * log(1 + v) / log(256)
    bool HistogramRoot();       // v = 255 * sqrt(v / 255)
    // Fills the four tables of 256 counts (any may be null; grey by luminance) and returns the
    // largest count. Only colourSpace 0 (RGB) is counted; any other gives empty tables and 0.
    long Histogram(long* red, long* green, long* blue, long* grey, long colourSpace = 0) const;
    float Mean() const;  // the average grey level
    // Gives a palette picture hues from blue (170) for index 0 down to red for the last index,
    // the span scaled by correction.
    bool HuePalette(float correction = 1.0f);
    // Hue, saturation and lightness (0-255) travel in an RGBQUAD as red, green and blue.
    static RGBQUAD RGBtoHSL(RGBQUAD rgb);
    static RGBQUAD HSLtoRGB(RGBQUAD hsl);

    // ---- depth (depth.cpp); the alpha plane, transparency and resolution are kept
    bool IncreaseBpp(uint32_t bits);  // 4, 8 or 24; a picture already that deep is left alone
    // To 1, 4 or 8 bits with the nearest palette colours. palette null: the picture's own colours
    // when they fit, else the kit's standard palette for that depth. paletteSize 0: 2^bits entries.
    bool DecreaseBpp(uint32_t bits, bool errorDiffusion, const RGBQUAD* palette = nullptr, uint32_t paletteSize = 0);
    bool Dither(long method);  // to black and white, 1 bit: 0 Floyd-Steinberg, 1 ordered
    void SetStdPalette();      // the standard palette of the picture's depth
    // 1 bit black and white, 4 bits the 16 standard colours, 8 bits those 16, a 6 x 6 x 6 colour
    // cube and 24 greys.
    static std::vector<RGBQUAD> StandardPalette(uint32_t bits);

    // ---- filters (filters.cpp). Each channel on its own: 24-bit pictures three, grey ones one;
    // other palette pictures become 24-bit. A window of size n (1-99) covers offsets -n/2 ...
    // n - 1 - n/2 around each pixel; pixels past the edges repeat the edge pixels.
    // Sum of kernel x window (kernel rows bottom-up), divided by divisor (0: not divided,
    // truncated toward zero), plus offset, clamped to 0-255.
    bool Filter(const long* kernel, long size, long divisor, long offset);
    bool Median(long size);
    bool Erode(long size);   // the window's minimum
    bool Dilate(long size);  // the window's maximum
    bool Contour();          // 255 less the spread (maximum - minimum) of the 3 x 3 window
    // Edge-preserving smoothing in a KitColourSpace: iterations of nonlinear diffusion in which
    // each value moves by radius (at most 0.25, the stable limit) times its four neighbours'
    // differences, differences well above 16 levels counting as edges.
    bool Repair(float radius, long iterations, long colourSpace);

    // ---- channels and Fourier (channels.cpp, fft.cpp)
    bool SplitRGB(CPicture* red, CPicture* green, CPicture* blue) const;
    bool SplitYUV(CPicture* y, CPicture* u, CPicture* v) const;
    bool SplitHSL(CPicture* h, CPicture* s, CPicture* l) const;
    bool SplitYIQ(CPicture* y, CPicture* i, CPicture* q) const;
    bool SplitXYZ(CPicture* x, CPicture* y, CPicture* z) const;
    bool SplitCMYK(CPicture* c, CPicture* m, CPicture* y, CPicture* k) const;
    // The splits give one 8-bit grey picture per channel. Combine reads the grey level of each
    // channel picture (all the same size) in a KitColourSpace and makes this picture 24 bits;
    // alpha, when given, becomes the alpha plane.
    bool Combine(const CPicture* c1, const CPicture* c2, const CPicture* c3, const CPicture* alpha, long colourSpace);
    // Two-dimensional Fourier transform of real + i * imaginary (either input may be null: zero).
    // direction 1 forward, -1 inverse; null destinations replace the inputs. Sizes that are not
    // powers of two need force. The results are 8-bit grey pictures: frequencies with zero at the
    // centre and 128 meaning 0 on a signed logarithmic scale, pictures as plain grey levels; each
    // keeps its exact values beside the pixels, so an inverse of an unchanged forward result gives
    // the picture back. With magnitude: log-scaled magnitude and phase, for viewing only.
    bool FFT2(CPicture* srcReal, CPicture* srcImag, CPicture* dstReal, CPicture* dstImag, long direction = 1,
              bool force = true, bool magnitude = true);

    // ---- text (text.cpp)
    // One line of text whose box (as high as the font's cell, as wide as the text plus that height)
    // has its bottom-left corner at column x, row y counted from the top. height follows the
    // logical-font rule: negative the character height, positive the cell height, 0 a default.
    // Anti-aliased glyphs are blended in (palette pictures take the nearest entry); pixels without
    // ink stay as they are. setAlpha also makes the ink opaque in the alpha plane.
    bool DrawText(long x, long y, const std::string& text, COLORREF colour, const std::string& face, long height,
                  long weight, bool italic, bool underline, bool setAlpha = false);

    // ---- display (display.cpp): the picture composed over a 32-bit premultiplied buffer, with its
    // transparent colour and its alpha (scaled by the opacity level) showing what lies beneath.
    // Draws the source rectangle (picture pixels, rows from the top, right and bottom exclusive;
    // null = the whole picture) scaled to cx x cy at x, y of the buffer (negative cx or cy: the
    // source size). Only buffer pixels inside that rectangle are touched; each takes the source
    // pixel under its centre.
    bool Draw(SDisplayBuffer& target, long x, long y, long cx = -1, long cy = -1, const SRect* source = nullptr) const;
    // Covers the whole buffer with copies of the picture at natural size, one starting at origin.
    bool Tile(SDisplayBuffer& target, long originX = 0, long originY = 0) const;

private:
    void AllocatePlanes();
    // Puts a result in place (geometry.cpp): size, depth, palette and pixels from storage, the
    // given alpha and selection planes (empty: none), every other attribute kept. With a
    // destination, the destination gets this picture's attributes and the result instead.
    void StoreResult(CPicture& storage, std::vector<uint8_t> alpha, std::vector<uint8_t> selection,
                     CPicture* dest = nullptr);
    // Moves pixels, alpha and selection into a width x height result with a plane operation, then
    // stores it (geometry.cpp).
    template <class Move>
    bool MoveAll(uint32_t width, uint32_t height, Move&& move, CPicture* dest);
    void CopyFrom(const CPicture& src, bool copyPixels, bool copySelection, bool copyAlpha, KFill fill = KFill::Zeroed);
    // Zeroes the bytes after each row's pixels, unless the buffer reads as zero anyway.
    void ClearRowPadding();

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_bpp = 0;
    uint32_t m_row_stride = 0;
    CPixelBuffer m_pixels;
    std::vector<RGBQUAD> m_palette;
    std::vector<uint8_t> m_alpha;
    std::vector<uint8_t> m_selection;
    SRect m_selection_box;
    // Exact values behind an 8-bit Fourier result, one per pixel; trusted only where the pixel
    // still shows the value (fft.cpp).
    std::shared_ptr<const std::vector<float>> m_exact_values;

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
    bool m_dither_on_save = false;
    // Shared between copies (undo steps copy pictures often); replaced, never changed in place.
    std::shared_ptr<const SPictureMetadata> m_metadata;

    long m_num_frames = 0;
    long m_frame = 0;
    uint32_t m_frame_delay = 0;
    uint8_t m_disposal = 0;
    int m_loops = 0;

    std::atomic<long> m_progress{0};
    std::atomic<bool> m_cancel_requested{false};
    mutable std::string m_last_error;
};
