#pragma once
// `info`: what the kit reads from picture files.
#include <string>
#include <vector>

// One tab-separated line per file on standard output (name, format, width, height, bits per pixel,
// frames, resolution, transparent index, alpha yes/no); a file that cannot be read is reported on
// standard error. Returns 0 when every file was read, else 1.
int PrintInfo(const std::vector<std::string>& files);
