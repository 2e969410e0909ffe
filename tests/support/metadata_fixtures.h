#pragma once
// Metadata made in the tests: RGB colour profiles built with Little CMS (a phone's Display P3, and
// one that swaps red and green), EXIF blocks built with libexif, and an XMP packet.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lcms2.h>
#include <libexif/exif-data.h>

#include "kit/metadata.h"

struct SChromaticity {
    double x;
    double y;
};

// An RGB profile with these primaries, D65 white, the sRGB transfer curve and a description.
inline std::vector<uint8_t> MakeRgbProfile(SChromaticity red, SChromaticity green, SChromaticity blue,
                                           const char* description) {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{red.x, red.y, 1.0}, {green.x, green.y, 1.0}, {blue.x, blue.y, 1.0}};
    const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsMLUfree(text);
    cmsFreeToneCurve(curve);
    cmsCloseProfile(profile);
    return bytes;
}

// Made once: a profile's header holds the time it was made.
inline const std::vector<uint8_t>& DisplayP3Profile() {
    static const std::vector<uint8_t> profile =
        MakeRgbProfile({0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, "Display P3");
    return profile;
}

// sRGB's primaries with red and green exchanged: pure red is shown as green.
inline const std::vector<uint8_t>& SwappedRedGreenProfile() {
    static const std::vector<uint8_t> profile =
        MakeRgbProfile({0.30, 0.60}, {0.64, 0.33}, {0.15, 0.06}, "Red Green Swapped");
    return profile;
}

inline const std::string kTestXmp =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta><?xpacket end='w'?>";

// The values an EXIF block is made with and read back as.
struct SExifValues {
    std::string make;
    std::string dateTaken;  // "YYYY:MM:DD HH:MM:SS"
    int orientation = 1;
    uint32_t width = 0;  // the pixel dimensions of the EXIF directory; 0 when absent
    uint32_t height = 0;
};

namespace exif_fixture {

inline ExifEntry* AddEntry(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_initialize(entry, tag);
    exif_entry_unref(entry);
    return entry;
}

// libexif's default allocator is malloc's, which frees the entry's data with it.
inline void SetAscii(ExifData* data, ExifIfd ifd, ExifTag tag, const std::string& text) {
    ExifEntry* entry = exif_entry_new();
    entry->data = static_cast<unsigned char*>(std::malloc(text.size() + 1));
    std::memcpy(entry->data, text.c_str(), text.size() + 1);
    entry->size = static_cast<unsigned>(text.size() + 1);
    entry->components = text.size() + 1;
    entry->format = EXIF_FORMAT_ASCII;
    entry->tag = tag;
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_unref(entry);
}

inline std::string Ascii(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data) return {};
    const char* text = reinterpret_cast<const char*>(entry->data);
    return std::string(text, strnlen(text, entry->size));
}

inline uint32_t Count(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry || !entry->data) return 0;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    if (entry->format == EXIF_FORMAT_SHORT) return exif_get_short(entry->data, order);
    if (entry->format == EXIF_FORMAT_LONG) return exif_get_long(entry->data, order);
    return 0;
}

}  // namespace exif_fixture

// A TIFF-form EXIF block (no "Exif\0\0") holding the values.
inline std::vector<uint8_t> MakeExif(const SExifValues& values) {
    using namespace exif_fixture;
    ExifData* data = exif_data_new();
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    SetAscii(data, EXIF_IFD_0, EXIF_TAG_MAKE, values.make);
    exif_set_short(AddEntry(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION)->data, EXIF_BYTE_ORDER_INTEL,
                   static_cast<ExifShort>(values.orientation));
    SetAscii(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, values.dateTaken);
    if (values.width) {
        ExifEntry* x = AddEntry(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION);
        ExifEntry* y = AddEntry(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION);
        exif_set_long(x->data, EXIF_BYTE_ORDER_INTEL, values.width);
        exif_set_long(y->data, EXIF_BYTE_ORDER_INTEL, values.height);
    }
    unsigned char* saved = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &saved, &size);
    std::vector<uint8_t> block(saved + kExifSignatureSize, saved + size);
    std::free(saved);
    exif_data_unref(data);
    return block;
}

// The values a TIFF-form EXIF block holds; all empty when libexif cannot read it.
inline SExifValues ReadExif(const std::vector<uint8_t>& block) {
    using namespace exif_fixture;
    SExifValues values;
    std::vector<uint8_t> signedBlock(kExifSignature, kExifSignature + kExifSignatureSize);
    signedBlock.insert(signedBlock.end(), block.begin(), block.end());
    ExifData* data = exif_data_new_from_data(signedBlock.data(), static_cast<unsigned>(signedBlock.size()));
    if (!data) return values;
    values.make = Ascii(data, EXIF_IFD_0, EXIF_TAG_MAKE);
    values.dateTaken = Ascii(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    values.orientation = static_cast<int>(Count(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION));
    values.width = Count(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION);
    values.height = Count(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION);
    exif_data_unref(data);
    return values;
}

inline bool operator==(const SExifValues& a, const SExifValues& b) {
    return a.make == b.make && a.dateTaken == b.dateTaken && a.orientation == b.orientation && a.width == b.width &&
           a.height == b.height;
}

// A photo's metadata: camera EXIF for a width x height picture, XMP and the Display P3 profile.
inline SPictureMetadata PhoneMetadata(uint32_t width, uint32_t height, int orientation = 1) {
    return {MakeExif({"Kestrix Test Camera", "2024:07:14 10:30:00", orientation, width, height}), kTestXmp,
            DisplayP3Profile()};
}
