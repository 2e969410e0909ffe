#pragma once
// The manual page of kestrix-batch (roff), made from the same declarations as --help and list.
#include <string>

class CSettings;

// settings: the built-in defaults, read for the installed program folder.
std::string ManPage(const std::string& version, const CSettings& settings, const std::string& programFolder);
