#pragma once
// The contract every effect operation keeps, and the rules the effects share.
//
// An effect is a free function:
//     CEffectResult Name(const CPicture& source, std::unique_ptr<CPicture>& output, arguments...);
// (the source is not const where the effect may change it in place). On success it leaves its new picture in the output
// slot, or leaves the slot empty when it changed the source in place. On failure (a picture file it needs cannot be
// read, a canvas the kit refuses) it returns a result whose Error() names the cause, does not touch the source and
// leaves the output slot as it was. Colours are COLORREF values of which only the three low bytes
// count: RGBtoRGBQUAD takes them apart, so "Automatic" (0xFF000000) acts as black. A picture with
// alpha keeps it where the effect adds nothing over it (transparency.h).
#include <cstdint>
#include <memory>
#include <string>

#include "kit/nearest_colour.h"
#include "kit/picture.h"

class CEffectResult {
public:
    // A run that worked; code is 0, or 1 where an effect declines (blend edges of size 0).
    static CEffectResult Done(int code = 0) { return CEffectResult(code, {}); }
    static CEffectResult Failed(std::string error) { return CEffectResult(0, std::move(error)); }

    bool Ok() const { return m_error.empty(); }
    int Code() const { return m_code; }
    const std::string& Error() const { return m_error; }

private:
    CEffectResult(int code, std::string error) : m_code(code), m_error(std::move(error)) {}
    int m_code;
    std::string m_error;
};

// A channel computed in floating point: truncated toward zero and kept within 0-255.
inline uint8_t TruncateChannel(double value) {
    return value <= 0.0 ? 0 : value >= 255.0 ? 255 : static_cast<uint8_t>(value);
}

// ---- pixel access by row pointer, for the inner loops of effects

// Reads pixels without bounds checks: callers keep x and y inside the picture. 24-bit pictures are
// read directly, palette pictures through their palette. The reserved byte is always 0.
class CPixelReader {
public:
    explicit CPixelReader(const CPicture& picture);
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // True for 24-bit pictures, whose rows RowBgr gives as blue, green, red triples.
    bool IsDirect() const { return m_bpp == 24; }
    const uint8_t* RowBgr(uint32_t y) const { return m_bits + size_t{y} * m_stride; }
    RGBQUAD Get(uint32_t x, uint32_t y) const {
        if (m_bpp == 24) {
            const uint8_t* p = m_bits + size_t{y} * m_stride + size_t{x} * 3;
            return RGBQUAD{p[0], p[1], p[2], 0};
        }
        RGBQUAD colour = m_palette[m_source.GetPixelIndex(x, y)];
        colour.rgbReserved = 0;
        return colour;
    }
    // Pixel (x mod width, y mod height): the tile's bottom-left pixel lands on (0, 0).
    RGBQUAD GetTiled(long x, long y) const { return Get(Wrap(x, m_width), Wrap(y, m_height)); }
    // Reads count pixels of row y from column x as blue, green, red triples.
    void ReadBgr(uint32_t x, uint32_t y, uint32_t count, uint8_t* bgr) const;

    static uint32_t Wrap(long v, uint32_t size) {
        const long m = v % static_cast<long>(size);
        return static_cast<uint32_t>(m < 0 ? m + static_cast<long>(size) : m);
    }

protected:
    const CPicture& m_source;
    uint8_t* m_bits;
    size_t m_stride;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_bpp;
    const RGBQUAD* m_palette;
};

// Reads and writes pixels without bounds checks (use SetClipped where a write may fall outside).
// Writes set blue, green and red only; palette pictures store the nearest palette entry.
class CPixelWriter : public CPixelReader {
public:
    explicit CPixelWriter(CPicture& picture);
    uint8_t* RowBgr(uint32_t y) { return m_bits + size_t{y} * m_stride; }
    void Set(uint32_t x, uint32_t y, RGBQUAD colour) {
        if (m_bpp == 24) {
            uint8_t* p = m_bits + size_t{y} * m_stride + size_t{x} * 3;
            p[0] = colour.rgbBlue;
            p[1] = colour.rgbGreen;
            p[2] = colour.rgbRed;
        } else {
            m_picture.SetPixelIndex(x, y, NearestIndex(colour));
        }
    }
    void SetClipped(int64_t x, int64_t y, RGBQUAD colour) {
        if (Contains(x, y)) Set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour);
    }
    // Reads like the kit does: outside the picture, its transparent colour or else pixel (0, 0).
    RGBQUAD GetOrOutside(int64_t x, int64_t y) const {
        if (Contains(x, y)) return Get(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        RGBQUAD colour = m_picture.GetPixelColor(-1, -1, false);
        colour.rgbReserved = 0;
        return colour;
    }
    // Fills the columns left to right - 1 of the rows bottom to top - 1, cut to the picture.
    void FillRect(int64_t left, int64_t bottom, int64_t right, int64_t top, RGBQUAD colour);
    // Writes count pixels of row y from column x, given as blue, green, red triples.
    void WriteBgr(uint32_t x, uint32_t y, uint32_t count, const uint8_t* bgr);
    // Fills count pixels of row y from column x with one colour.
    void Fill(uint32_t x, uint32_t y, uint32_t count, RGBQUAD colour);

private:
    uint8_t NearestIndex(RGBQUAD colour) const;

    CPicture& m_picture;
    // Made with a palette writer, so that the bands of a parallel loop can share one writer: each band
    // writes its own rows and only reads the table.
    std::unique_ptr<const CNearestColour> m_nearest;
};

// ---- canvases

// Fails when there is no picture to work on (an empty document, an unreadable file).
CEffectResult CheckSource(const CPicture& source);

// A new picture for a result: W × H with the source's file type, pixels 0 (black). Always 24 bits:
// a palette canvas would start with an all-black palette and turn every colour written to it black.
// Sizes are 64-bit so that sums of huge paddings cannot wrap; a size the kit refuses fails cleanly.
CEffectResult MakeNewCanvas(const CPicture& source, int64_t width, int64_t height, std::unique_ptr<CPicture>& canvas);
// What a copy canvas's pixels start as.
enum class KCanvasPixels {
    Copied,       // the source's
    Zeroed,       // 0
    Overwritten,  // anything: the effect writes every pixel (a buffer given back may serve)
};
// A copy of the source with its size, palette and alpha channel.
std::unique_ptr<CPicture> MakeCopyCanvas(const CPicture& source, KCanvasPixels pixels);

// ---- pictures read from files

// The file a picture path names: the path itself when it exists, else an entry of its folder whose
// name differs only in letter case; a JPEG name also finds the same name as PNG. Else the path unchanged.
std::string FindPictureFile(const std::string& path);
// Reads a background, mask, frame or texture picture (the format hint is tried first). A file that
// cannot be read fails with a text that names it.
CEffectResult ReadEffectPicture(const std::string& path, CPicture& picture, int typeHint = FORMAT_JPG);

// count pixels of the tiled picture's row y from column x (the tile's pixel (0, 0) on (0, 0)).
void ReadTiledBgrRow(const CPixelReader& tile, long x, long y, uint32_t count, uint8_t* bgr);

// The background of frame-like effects: a colour, or a picture tiled from the canvas's (0, 0).
class CEffectBackground {
public:
    CEffectBackground() = default;
    CEffectBackground(const CEffectBackground&) = delete;
    CEffectBackground& operator=(const CEffectBackground&) = delete;
    // Reads the picture when one is asked for.
    CEffectResult Prepare(COLORREF colour, bool usePicture, const std::string& path);
    bool UsesPicture() const { return m_tile != nullptr; }
    RGBQUAD Colour() const { return m_colour; }
    RGBQUAD At(long x, long y) const { return m_tile ? m_tile->GetTiled(x, y) : m_colour; }
    // Background fill of a whole canvas.
    void Fill(CPixelWriter& canvas) const;
    // Writes the background over count pixels of row y from column x.
    void FillRun(CPixelWriter& canvas, uint32_t x, uint32_t y, uint32_t count) const;
    // The background of count pixels of row y from column x, as blue, green, red triples.
    void ReadBgr(uint32_t x, uint32_t y, uint32_t count, uint8_t* bgr) const;
    void Release();

private:
    RGBQUAD m_colour;
    CPicture m_picture;
    std::unique_ptr<CPixelReader> m_tile;
};
