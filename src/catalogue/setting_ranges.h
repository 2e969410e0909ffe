#pragma once
// Which settings hold values that the catalogue's ranges do not allow.
#include <string>
#include <vector>

#include "catalogue/settings.h"

// The profile keys, in the record's order, whose values lie outside the ranges of the tool
// parameters that take their defaults from them, or of the save options.
std::vector<std::string> SettingsOutOfRange(const CSettings& settings);
