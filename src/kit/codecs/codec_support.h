#pragma once
// Row helpers shared by the library-backed codecs (JPEG, PNG, TIFF, GIF).
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "kit/codecs/codec.h"
#include "kit/picture.h"
#include "kit/pixel_rows.h"

constexpr double kCentimetresPerInch = 2.54;
constexpr double kMetresPerInch = 0.0254;

// A sample of 1 to 16 bits scaled to 0-255, rounded.
constexpr uint8_t ScaleSample(uint32_t value, uint32_t bits) {
    const uint32_t top = (1u << bits) - 1;
    return static_cast<uint8_t>(((value < top ? value : top) * 255 + top / 2) / top);
}

// A codec's progress through the rows of a picture it reads or writes: the picture's progress
// value climbs from 0 to 100 as done goes from 0 to total. False when the picture's cancel flag is
// set; the codec then stops, leaving kCancelled (parallel.h) as its error.
bool ReportRows(CPicture& picture, uint64_t done, uint64_t total);

// The whole file in memory, for libraries that parse a container from a buffer. The size is
// checked before anything is allocated; false with a text for the picture's error otherwise.
bool ReadWholeFile(CKitFile& file, std::vector<uint8_t>& bytes, std::string& error);

// Whether the kit can hold a picture of that size; the decoders refuse larger ones in their own words.
inline bool FitsTheKit(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
           width * height <= MaxPixels();
}

// Turns a picture stored with an EXIF/TIFF orientation (1-8) upright.
bool ApplyOrientation(CPicture& picture, int orientation);
// Whether turning upright by that orientation exchanges width and height.
constexpr bool TurnsAQuarter(int orientation) { return orientation >= 5 && orientation <= 8; }

// Runs a codec step so that running out of memory fails with a clear text instead of throwing
// out of the kit; the text goes to the picture or to error.
constexpr const char* kOutOfMemory = "Not enough memory for the picture";

template <class Step>
bool RunCodecStep(std::string& error, Step&& step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        error = kOutOfMemory;
        return false;
    }
}

template <class Step>
bool RunCodecStep(CPicture& picture, Step&& step) {
    std::string error;
    if (RunCodecStep(error, step)) return true;
    if (!error.empty()) picture.SetLastError(error);
    return false;
}

// Runs an encoder that says why it failed in a text; the text goes to the picture.
template <class Write>
bool RunEncodeStep(CPicture& picture, Write&& write) {
    std::string error;
    if (RunCodecStep(error, [&] { return write(error); })) return true;
    picture.SetLastError(error);
    return false;
}

// Runs a header reader that leaves its error text in a picture, as the decoders do; the text goes
// to error.
template <class Read>
KHeaderFacts RunFactsStep(std::string& error, Read&& read) {
    CPicture picture;
    KHeaderFacts result = KHeaderFacts::kFailed;
    if (!RunCodecStep(picture, [&] {
            result = read(picture);
            return result != KHeaderFacts::kFailed;
        }))
        error = picture.GetLastError();
    return result;
}
