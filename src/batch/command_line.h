#pragma once
// The batch program's command line:
//   kestrix-batch OP [OP-OPTIONS] [+ OP [OP-OPTIONS]]... INPUT... [-o OUTPUT | -d DIR] [GLOBAL-OPTIONS]
//   kestrix-batch --recipe NAME|FILE INPUT... [-o OUTPUT | -d DIR] [GLOBAL-OPTIONS]
//   kestrix-batch recipes [NAME]
//   kestrix-batch info [--palette] FILE...
//   kestrix-batch list [OP]
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/shard.h"
#include "batch/usage_error.h"
#include "catalogue/tool_step.h"

inline constexpr const char* kProgramName = "kestrix-batch";

struct SBatchOptions {
    std::vector<SToolStep> chain;
    // The recipe named in place of a chain; its steps become the chain once it is read.
    std::optional<std::string> recipe;
    std::vector<std::string> inputs;
    std::optional<std::string> outputFile;
    std::optional<std::string> outputFolder;
    std::optional<int> format;
    std::optional<int> quality;
    std::optional<int> maxKb;
    std::optional<uint32_t> tiffCompression;  // a libtiff compression code
    bool allFrames = false;
    bool strip = false;  // outputs without EXIF, XMP and colour profile
    unsigned jobs = 0;   // 0: one per core
    std::optional<uint32_t> seed;
    std::optional<uint64_t> maxPixels;
    std::optional<std::string> profile;
    bool quiet = false;
    std::optional<SShard> shard;  // only this worker's share of the inputs is worked on
    bool skipExisting = false;
    std::optional<std::string> reportFile;
};

enum class BatchCommand { Run, Info, List, Recipes, Help, Version };

struct SCommandLine {
    BatchCommand command = BatchCommand::Help;
    SBatchOptions batch;             // Run; List takes its profile
    std::vector<std::string> files;  // Info
    bool infoPalette = false;        // Info: each picture's colour table too
    std::string listed;              // List (and OPERATION --help), Recipes: one, or empty for all
};

// An option that applies to the whole run, declared once for the parser and the help.
struct SGlobalOption {
    const char* name;
    const char* valueName;  // nullptr for a switch
    std::string help;
    std::function<void(SBatchOptions& options, const std::string& value)> apply;
};
const std::vector<SGlobalOption>& GlobalOptions();

// The names --tiff-compression takes, between separators.
std::string TiffCompressionNames(char separator = '|');

// Throws CUsageError.
SCommandLine ParseCommandLine(const std::vector<std::string>& args);

// A file name as the program prints it: one line whatever it holds, with backslashes, tabs, line
// breaks and the other control characters written as C escapes.
std::string PrintableName(const std::string& name);
