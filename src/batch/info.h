#pragma once
// `info`: what the kit reads from picture files.
#include <string>
#include <vector>

// One tab-separated line per file on standard output (name, format, width, height, bits per pixel,
// frames, resolution, transparent index, alpha yes/no, the colour profile's description or "-",
// EXIF yes/no, XMP yes/no); a file that cannot be read is reported on
// standard error. With palette, each line is followed by one "index r g b a" line per entry of the
// picture's colour table. Returns 0 when every file was read, else 1.
int PrintInfo(const std::vector<std::string>& files, bool palette = false);
