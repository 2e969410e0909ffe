#pragma once
// Basic value types shared by the whole imaging kit.
#include <cstdint>

// Palette entry and pixel colour: blue, green, red, reserved (alpha).
struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
    friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

// 32-bit colour value: red in the low byte, then green, then blue; the top byte is not a colour.
using COLORREF = uint32_t;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// Converting a colour value gives reserved 0.
constexpr RGBQUAD RGBtoRGBQUAD(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }
constexpr COLORREF RGBQUADtoRGB(RGBQUAD q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

struct SPoint {
    long x = 0;
    long y = 0;
    friend bool operator==(const SPoint&, const SPoint&) = default;
};

// A box; which way rows count is said where it is used.
struct SRect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
    friend bool operator==(const SRect&, const SRect&) = default;
};

// Kit format ids.
enum KitFormat : int {
    FORMAT_UNKNOWN = 0,
    FORMAT_BMP = 1,
    FORMAT_GIF = 2,
    FORMAT_JPG = 3,
    FORMAT_PNG = 4,
    FORMAT_ICO = 5,
    FORMAT_TIF = 6,
    FORMAT_TGA = 7,
    FORMAT_PCX = 8,
    FORMAT_WBMP = 9,
    FORMAT_WMF = 10,
    FORMAT_WEBP = 11,
    FORMAT_HEIF = 12,
    FORMAT_AVIF = 13,
};
constexpr int kFormatCount = 14;

// Colour spaces of Combine and Repair, in the order their dialogs list them.
enum KitColourSpace : long {
    SPACE_RGB = 0,
    SPACE_HSL = 1,
    SPACE_YUV = 2,
    SPACE_YIQ = 3,
    SPACE_XYZ = 4,
};

// A caller's 32-bit drawing surface: rows top-down, each pixel premultiplied ARGB held as
// 0xAARRGGBB in a native uint32_t; stride counts pixels from one row to the next.
struct SDisplayBuffer {
    uint32_t* pixels = nullptr;
    long width = 0;
    long height = 0;
    long stride = 0;
};
