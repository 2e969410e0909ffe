#pragma once
// What a picture file says beside its pixels: the EXIF block, the XMP packet and the colour
// profile. CPicture carries them; each codec reads and writes the parts its format can hold.
#include <cstdint>
#include <string>
#include <vector>

struct SPictureMetadata {
    // EXIF in its TIFF form (starting "II" or "MM"), without the "Exif\0\0" that JPEG puts before it.
    std::vector<uint8_t> exif;
    // The XMP packet as stored, without any format's signature.
    std::string xmp;
    // The ICC colour profile the pixels are in.
    std::vector<uint8_t> icc;

    bool IsEmpty() const { return exif.empty() && xmp.empty() && icc.empty(); }
    friend bool operator==(const SPictureMetadata&, const SPictureMetadata&) = default;
};

// JPEG's APP1 signature before an EXIF block.
inline constexpr char kExifSignature[] = "Exif\0";
inline constexpr size_t kExifSignatureSize = 6;

// The orientation an EXIF block gives (1-8); 1 when it has none or cannot be read.
int ExifOrientation(const std::vector<uint8_t>& exif);

// The EXIF block to write beside upright pixels of width x height: orientation 1, the pixel
// dimensions the picture's, and no thumbnail (it would show the picture as it was). Empty when the
// block cannot be read, so that nothing stale is written.
std::vector<uint8_t> ExifForWriting(const std::vector<uint8_t>& exif, uint32_t width, uint32_t height);

// The directories of an EXIF block that formats storing EXIF as fields of their own (TIFF) keep.
enum class KExifDirectory : uint8_t { kPicture, kExif, kGps };

// One field of an EXIF block, its values in little-endian order ("II").
struct SExifField {
    KExifDirectory directory = KExifDirectory::kPicture;
    uint16_t tag = 0;
    uint16_t type = 0;  // the EXIF type number: 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED...
    std::vector<uint8_t> values;
    friend bool operator==(const SExifField&, const SExifField&) = default;
};

// The fields of the picture, EXIF and GPS directories (no thumbnail, no pointers); empty when the
// block cannot be read.
std::vector<SExifField> ExifFields(const std::vector<uint8_t>& exif);
// The EXIF block holding the fields; empty when there are none.
std::vector<uint8_t> ExifFromFields(const std::vector<SExifField>& fields);

// Whether an ICC profile describes the pixels a codec writes: a grey profile for grey pixels, an
// RGB one for colour. A picture turned grey keeps its colour profile, which its grey file must not claim.
bool IccProfileFits(const std::vector<uint8_t>& icc, bool grey);
