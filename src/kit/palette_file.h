#pragma once
// Palette files: JASC text palettes (read) and RIFF "PAL " palettes (read and written), and how an
// edited palette is applied to a picture. No Qt: the palette editor and kit-batch share these.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kit/kit_types.h"

class CPicture;

inline constexpr int kMaxPaletteColours = 256;

inline constexpr const char* kNotAPaletteText = "The file is neither a JASC nor a RIFF palette file.";
inline constexpr const char* kTooManyColoursText = "The palette file holds more than 256 colours.";

struct SPaletteReadResult {
    bool ok = false;
    // The file's colour count differs from the palette's; the smaller number of entries was read.
    bool count_mismatch = false;
    // The colour count the file declares.
    size_t file_colours = 0;
    // Why the file was refused; the palette is then untouched.
    std::string error;
};

// Reads a palette file's bytes over the first entries of palette, whose size is the number of colours
// being edited (1 to 256). JASC entries keep their alpha; RIFF entries take the file's flags byte as
// alpha. A refused file leaves palette exactly as it was.
SPaletteReadResult ReadPalette(std::span<const uint8_t> bytes, std::vector<RGBQUAD>& palette);
// The warning for a file whose colour count is not the picture's.
std::string CountMismatchText(size_t fileColours, size_t pictureColours);
// The same from a file; a file that cannot be read, or is far too large for a palette, is refused.
SPaletteReadResult LoadPaletteFile(const std::string& path, std::vector<RGBQUAD>& palette);

// The RIFF palette file of these entries: 28 + 4n bytes.
std::vector<uint8_t> EncodeRiffPalette(std::span<const RGBQUAD> palette);
// Writes the RIFF palette through a temporary file, so that a failed save leaves an existing file
// as it was. On failure error says why.
bool SavePaletteFile(const std::string& path, std::span<const RGBQUAD> palette, std::string& error);

// How an edited palette reaches the picture.
enum class PaletteLoadMode : int {
    MaintainIndexes = 1,  // the entries are replaced, the pixel indexes stay
    NearestColour = 2,    // the pixels are mapped to the nearest entries of the new palette
    ErrorDiffusion = 3,   // the same with error diffusion
};
bool IsPaletteLoadMode(int mode);

// Applies palette (at most the picture's number of colours) to a palette picture in that mode.
bool ApplyPaletteToPicture(CPicture& picture, std::span<const RGBQUAD> palette, PaletteLoadMode mode);
