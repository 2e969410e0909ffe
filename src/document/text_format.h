#pragma once
// printf-style formatting into a string, for the program's fixed message and title formats.
#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
