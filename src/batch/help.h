#pragma once
// The help texts, made from the declarations of the operations and the global options. The manual
// page takes the same texts.
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/tools.h"

// The forms of a command line, without "usage: ".
const std::vector<std::string>& SynopsisForms();
// Paragraphs of --help and the manual page, lines broken for a terminal.
extern const char* const kRunDescription;
extern const char* const kRecipeDescription;
extern const char* const kListAndInfoDescription;
extern const char* const kResultsDescription;

struct SExitStatus {
    int code;
    const char* meaning;
};
const std::vector<SExitStatus>& ExitStatuses();

// "--name integer 0..300", "--name, --no-name" and so on.
std::string OptionForms(const SParam& param);
// The default an option takes from these settings, or the description of where it comes from.
std::string DefaultText(const SParam& param, const CSettings& settings);

void PrintUsage(std::FILE* out);
// One line per operation.
void PrintOperations(std::FILE* out);
// An operation's options with their kinds, ranges and defaults (from settings).
void PrintOperation(std::FILE* out, const STool& operation, const CSettings& settings);
