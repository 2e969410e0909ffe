#pragma once
// Which settings hold values that the catalogue's ranges do not allow, and reading the record so that
// those take their defaults.
#include <string>
#include <vector>

#include "catalogue/settings.h"

// The profile keys, in the record's order, whose values lie outside the ranges of the tool
// parameters that take their defaults from them, or of the save options.
std::vector<std::string> SettingsOutOfRange(const CSettings& settings);

// Reads the record from the profile file, which is left as it is. A missing or unreadable file gives
// the defaults; a damaged one gives every setting its good lines hold, and a value outside the range
// the catalogue gives it (SettingsOutOfRange) its default. The result is the one warning to show,
// naming the file and its first bad line, or empty; result, when given, says how the file was read.
std::string LoadSettings(CSettings& settings, const std::string& profilePath, const std::string& programFolder,
                         CProfile::LoadResult* result = nullptr);
