#pragma once
// A TIFF file keeps EXIF in fields of its own: a few descriptive tags in the page's directory and
// the EXIF and GPS directories it points to. These convert them to and from the EXIF block that
// the other formats carry whole.
#include <cstdint>
#include <vector>

#include <tiffio.h>

#include "kit/metadata.h"

// The EXIF block of the current page; empty when the page points to no EXIF or GPS directory.
// Reading those directories leaves the page's own directory current again.
std::vector<uint8_t> ReadTiffExif(TIFF* tiff);

// Writes an EXIF block into a page in two steps around the page's TIFFWriteDirectory: the
// descriptive tags and room for the directory pointers first, then the EXIF and GPS directories,
// with the page's directory read back to point to them.
class CTiffExifWriter {
public:
    CTiffExifWriter() = default;
    explicit CTiffExifWriter(const std::vector<uint8_t>& exif);
    // Before the page's directory is written.
    void SetPageFields(TIFF* tiff) const;
    // After it is written; page is the directory's index in the file. False when libtiff fails.
    bool WriteDirectories(TIFF* tiff, uint16_t page) const;

private:
    bool Holds(KExifDirectory directory) const;
    bool WriteDirectory(TIFF* tiff, KExifDirectory directory, uint64_t& offset) const;
    std::vector<SExifField> m_fields;
};
