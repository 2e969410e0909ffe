#pragma once
// The help texts, made from the declarations of the operations and the global options.
#include <cstdio>

#include "catalogue/tools.h"

void PrintUsage(std::FILE* out);
// One line per operation.
void PrintOperations(std::FILE* out);
// An operation's options with their kinds, ranges and defaults (from settings).
void PrintOperation(std::FILE* out, const STool& operation, const CSettings& settings);
