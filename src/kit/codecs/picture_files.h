#pragma once
// Reading and writing pictures through the codec table, and as bitmap blocks. Each returns false
// on failure with a last-error text in the picture (or in error), and never throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_file.h"
#include "kit/kit_types.h"
#include "kit/picture.h"

class CFrameSource;

// Reads frame picture.GetFrame() of a file into picture: the hinted format first, then whatever the
// content is. On failure the picture keeps what it held.
bool LoadPicture(CPicture& picture, const std::string& path, int typeHint = FORMAT_UNKNOWN);
bool DecodePicture(CPicture& picture, CKitFile& file, int typeHint = FORMAT_UNKNOWN);
bool DecodePicture(CPicture& picture, const uint8_t* data, size_t size, int typeHint = FORMAT_UNKNOWN);
// The picture a file holds; an empty one (width 0) when it cannot be read.
CPicture LoadedPicture(const std::string& path, int typeHint = FORMAT_UNKNOWN);
CPicture DecodedPicture(const uint8_t* data, size_t size, int typeHint = FORMAT_UNKNOWN);

// Writes a temporary file beside path and renames it into place: a failed save keeps the old file.
bool SavePicture(CPicture& picture, const std::string& path, int type);
bool EncodePicture(CPicture& picture, CKitFile& file, int type);
bool EncodePicture(CPicture& picture, std::vector<uint8_t>& buffer, int type);
// Several pictures in one file: multi-page TIFF or animated GIF. The GIF writer takes its loop
// count from the first picture; localColourTables false writes one global colour table.
bool EncodePictures(CKitFile& file, const std::vector<CPicture*>& pictures, int type, bool localColourTables,
                    std::string* error = nullptr);
// The same with frames made one at a time, so that only one is held while the file is written.
bool EncodePictures(CKitFile& file, CFrameSource& frames, int type, bool localColourTables, std::string* error);

// Recognises a format from the first bytes of a file; FORMAT_UNKNOWN when none fits.
int DetectPictureFormat(const uint8_t* head, size_t size);

// Device-independent bitmap blocks (BITMAPINFOHEADER, colour table, pixels), as the clipboard takes
// them; empty for an empty picture.
std::vector<uint8_t> PictureToDib(const CPicture& picture);
bool PictureFromDib(CPicture& picture, const uint8_t* dib, size_t size);
