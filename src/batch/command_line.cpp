/*
 * Turns the program's arguments into an SCommandLine, or throws CUsageError with the message to
 * show. CParser takes leading --profile options, then branches on the next word: a command such as
 * info or list, a recipe run, or else a chain of operations followed by inputs. Global options sit
 * in a table whose entries carry a function that checks the value and stores it in SBatchOptions,
 * so the parser itself needs only their names and whether they take a value. A run ends with
 * CheckRun, which judges the options together once all of them have been read.
 */
#include "batch/command_line.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "catalogue/save_options.h"
#include "document/format_table.h"
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {

constexpr const char* kChainSeparator = "+";
constexpr const char* kEndOfOptions = "--";
constexpr long kMaxJobs = 1024;

// The whole text must be the number: for "12x" from_chars stops at the x, short of the end, and
// the value is refused. A leading blank or plus sign is refused too, and a number too large for
// long comes back as an error, not as a wrapped value. Both bounds are allowed values.
long WholeNumber(const std::string& option, const std::string& text, long min, long max) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < min || value > max)
        throw CUsageError(option + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                          ", not '" + text + "'");
    return value;
}

std::string WritableExtensions() {
    std::string list;
    for (const SFormatRow& row : FormatTable())
        if (IsSavableFormat(row.id)) list += (list.empty() ? "" : ", ") + FirstExtension(row.id);
    return list;
}

// The TIFF compressions a whole batch can ask for: those for black and white only are left out.
std::vector<SCompression> TiffCompressions() {
    std::vector<SCompression> offered;
    for (const SCompression& compression : TiffCodec().Compressions())
        if (!compression.bilevelOnly) offered.push_back(compression);
    return offered;
}

// The longest path the system takes; a longer line is no path (an endless one, /dev/zero, is refused
// before it costs memory).
constexpr size_t kMaxListLine = PATH_MAX;

// One path a line, blank lines left out; everything else on a line (blanks too) is the path.
void ReadPathList(std::istream& in, const std::string& name, std::vector<std::string>& paths) {
    // Reading byte by byte from the buffer lets an overlong line be refused as soon as it passes
    // the limit; std::getline would first store the whole line.
    std::streambuf& bytes = *in.rdbuf();
    std::string line;
    // Counts from 1 and includes blank lines, so the number in a message matches what an editor
    // shows.
    size_t number = 1;
    auto refuse = [&](const std::string& why) {
        throw CUsageError("--files-from: line " + std::to_string(number) + " of " + name + " " + why);
    };
    for (int c = bytes.sbumpc(); c != std::char_traits<char>::eof(); c = bytes.sbumpc()) {
        // The newline is tested before the length, so a line of exactly kMaxListLine bytes is
        // accepted and one more byte is refused.
        if (c == '\n') {
            if (!line.empty()) paths.push_back(std::move(line));
            line.clear();
            ++number;
        } else if (c == '\0') {
            refuse("holds a NUL byte, which no path can");
        } else if (line.size() >= kMaxListLine) {
            refuse("is longer than " + std::to_string(kMaxListLine) + " bytes, the longest path");
        } else {
            line += static_cast<char>(c);
        }
    }
    // The last line counts even when no newline ends it.
    if (!line.empty()) paths.push_back(std::move(line));
}

void AddListedPaths(const std::string& list, std::vector<std::string>& paths) {
    if (list == "-") {
        ReadPathList(std::cin, "the standard input", paths);
        return;
    }
    std::error_code ec;
    std::ifstream file;
    if (!std::filesystem::is_directory(list, ec)) file.open(list, std::ios::binary);
    if (!file) throw CUsageError("--files-from: cannot open the list '" + list + "'");
    ReadPathList(file, "the list '" + PrintableName(list) + "'", paths);
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Matches the whole name, so abbreviations are not found. The pointer goes into the static table
// of GlobalOptions and stays valid while the program runs.
const SGlobalOption* FindGlobal(const std::string& name) {
    for (const SGlobalOption& option : GlobalOptions())
        if (name == option.name) return &option;
    return nullptr;
}

// Walks the arguments once; the position moves only forward.
class CParser {
public:
    explicit CParser(const std::vector<std::string>& args) : m_args(args) {}

    SCommandLine Parse() {
        SCommandLine line;
        // The profile may come first, whatever follows it.
        while (!AtEnd() && StartsWith(m_args[m_next], "--profile")) TakeProfile(line.batch);
        if (AtEnd()) throw CUsageError("no operation given");
        const std::string& first = Take();
        // Help returns the line as constructed, so it relies on the command that SCommandLine
        // holds by default.
        if (first == "--help" || first == "-h" || first == "help") return line;
        if (first == "--version") {
            line.command = BatchCommand::Version;
            return line;
        }
        if (first == "info") {
            line.command = BatchCommand::Info;
            // --palette counts only directly after info, and one -- may follow. Every word after
            // that is a file name, even one that starts with a dash, as no option is looked up
            // here.
            line.infoPalette = !AtEnd() && m_args[m_next] == "--palette";
            if (line.infoPalette) ++m_next;
            if (!AtEnd() && m_args[m_next] == kEndOfOptions) ++m_next;
            line.files.assign(m_args.begin() + static_cast<std::ptrdiff_t>(m_next), m_args.end());
            if (line.files.empty()) throw CUsageError("info needs at least one file");
            return line;
        }
        if (first == "list") {
            line.command = BatchCommand::List;
            ParseList(line);
            return line;
        }
        if (first == "recipes") {
            line.command = BatchCommand::Recipes;
            if (!AtEnd()) line.listed = Take();
            if (!AtEnd()) throw CUsageError("recipes takes at most one recipe");
            return line;
        }
        // Puts the word back, because TakeRecipe and ParseRun both take it again as their own
        // first word.
        --m_next;
        if (StartsWith(first, "--recipe")) {
            TakeRecipe(line.batch);
            line.command = BatchCommand::Run;
            return line;
        }
        ParseRun(line.batch);
        // OPERATION --help: that operation's options, as list shows them.
        line.command = m_help_for ? BatchCommand::List : BatchCommand::Run;
        if (m_help_for) line.listed = m_help_for->name;
        return line;
    }

private:
    bool AtEnd() const { return m_next >= m_args.size(); }
    const std::string& Take() { return m_args[m_next++]; }

    // Callers test only the start of the word, so that --profile FILE and --profile=FILE both
    // arrive here. A longer word such as --profiles also gets this far, and TakeGlobal then finds
    // no option of that name.
    void TakeProfile(SBatchOptions& options) {
        const std::string& token = Take();
        if (!TakeGlobal(token, options)) throw CUsageError("unknown option '" + token + "'");
    }

    // list [OPERATION], with --profile anywhere: the operation's values as that profile sets them.
    void ParseList(SCommandLine& line) {
        while (!AtEnd()) {
            if (StartsWith(m_args[m_next], "--profile")) {
                TakeProfile(line.batch);
                continue;
            }
            const std::string& name = Take();
            // The stored name also serves as the mark that an operation was already given.
            if (!line.listed.empty()) throw CUsageError("list takes at most one operation");
            if (!FindTool(name)) throw CUsageError("unknown operation '" + name + "'");
            line.listed = name;
        }
    }

    // --recipe NAME|FILE in place of the chain; the recipe is read once the program knows its folder.
    void TakeRecipe(SBatchOptions& options) {
        const std::string token = Take();
        if (token == "--recipe") {
            if (AtEnd()) throw CUsageError("--recipe needs a recipe name or file");
            options.recipe = Take();
        } else if (StartsWith(token, "--recipe=")) {
            options.recipe = token.substr(std::string("--recipe=").size());
        } else {
            throw CUsageError("unknown option '" + token + "'");
        }
        // Catches an empty name from either form, such as --recipe= with nothing after it.
        if (options.recipe->empty()) throw CUsageError("--recipe needs a recipe name or file");
        // No chain is read after a recipe: the remaining words are inputs, with global options
        // among them, and the chain is still empty when CheckRun passes.
        ParseInputs(options);
        CheckRun(options);
    }

    void ParseRun(SBatchOptions& options) {
        // For the words A + B x.jpg, the step for A stops at the plus sign and sets m_chained, and
        // the step for B stops at x.jpg and leaves it false. The loop then ends with two steps in
        // the chain and x.jpg still to be taken. The test for the end therefore catches a plus
        // sign with nothing behind it.
        do {
            if (AtEnd()) throw CUsageError("'+' must be followed by an operation");
            options.chain.push_back(ParseStep(Take(), options));
            // Help ends the parse before the inputs and CheckRun, so OPERATION --help works
            // without naming a file or an output.
            if (m_help_for) return;
        } while (m_chained);
        ParseInputs(options);
        CheckRun(options);
    }

    // One operation and its options, up to the next "+" or the first input.
    SToolStep ParseStep(const std::string& name, SBatchOptions& options) {
        SToolStep step;
        step.operation = FindTool(name);
        if (!step.operation) throw CUsageError("unknown operation '" + name + "' (see 'kestrix-batch list')");
        m_chained = false;
        while (!AtEnd()) {
            const std::string& token = m_args[m_next];
            if (token == kChainSeparator) {
                ++m_next;
                m_chained = true;
                break;
            }
            // The first word that is no option ends the step and is left for ParseInputs; a lone
            // dash counts as an input. The -- is left as well, since ParseInputs must see it to
            // know that the options are over.
            if (token == kEndOfOptions || !StartsWith(token, "-") || token == "-") break;
            ++m_next;
            if (token == "--help") {
                m_help_for = step.operation;
                return step;
            }
            // Global options are tried first, so an operation's own option with the same name
            // would never be reached.
            if (TakeGlobal(token, options)) continue;
            std::string error;
            // Lets TakeStepOption draw the following word as a value. Each call moves m_next on,
            // and a null pointer says that no word is left.
            const NextWord next = [this]() { return AtEnd() ? nullptr : &Take(); };
            if (!TakeStepOption(step, token, next, {}, error)) throw CUsageError(error);
        }
        std::string problem;
        // Checked only after the last option, when the step is complete.
        if (!CheckStep(step, problem)) throw CUsageError(problem);
        return step;
    }

    // Returns false when the word names no global option; nothing further has been taken then, so
    // the caller can still read it as something else. A known option with a missing or wrong value
    // throws instead.
    bool TakeGlobal(const std::string& token, SBatchOptions& options) {
        const auto equals = token.find('=');
        const bool longForm = StartsWith(token, "--");
        // Only the long form is split, at its first equals sign: --quality=80 gives the name
        // --quality and the value 80, and --profile=a=b.ini keeps a=b.ini as the value. A short
        // -j=4 stays whole and so matches no option.
        const std::string name = longForm && equals != std::string::npos ? token.substr(0, equals) : token;
        const SGlobalOption* option = FindGlobal(name);
        if (!option) return false;
        std::string value;
        // A null valueName marks a switch, for which --quiet=yes is an error. Otherwise the next
        // word is the value whatever it looks like, which is what lets -o - through.
        if (option->valueName) {
            if (longForm && equals != std::string::npos) value = token.substr(equals + 1);
            else if (AtEnd()) throw CUsageError(name + " needs a value");
            else value = Take();
        } else if (name != token) {
            throw CUsageError(name + " takes no value");
        }
        // Options take effect at once, in the order given: a repeated one replaces the earlier
        // value, while --files-from adds its paths to the inputs at the point where it stands.
        option->apply(options, value);
        return true;
    }

    // The inputs, with global options anywhere among them.
    void ParseInputs(SBatchOptions& options) {
        bool optionsEnded = false;
        while (!AtEnd()) {
            const std::string& token = Take();
            // Tested before everything else, so that after -- even a plus sign, a second -- or a
            // name starting with a dash is an input.
            if (optionsEnded) {
                options.inputs.push_back(token);
            } else if (token == kEndOfOptions) {
                optionsEnded = true;
            } else if (token == kChainSeparator) {
                throw CUsageError("'+' after the inputs: operations and their options go before the inputs");
            } else if (StartsWith(token, "-") && token != "-") {
                if (!TakeGlobal(token, options))
                    throw CUsageError("unknown option '" + token + "' (operation options go before the inputs)");
            } else {
                options.inputs.push_back(token);
            }
        }
    }

    // The trailing slash catches a folder that does not exist yet. With the error code passed, a
    // path that cannot be examined counts as no folder and does not throw.
    static bool NamesFolder(const std::string& path) {
        std::error_code ec;
        return path.ends_with('/') || std::filesystem::is_directory(path, ec);
    }

    // Must follow ParseInputs, since -o and -d may stand among or after the inputs. Once it
    // returns, exactly one of outputFile and outputFolder is set, and the batch runner depends on
    // that: it reads outputFolder without a test whenever outputFile is missing.
    static void CheckRun(const SBatchOptions& options) {
        if (options.inputs.empty()) throw CUsageError("no input files given");
        if (options.outputFile && options.outputFolder) throw CUsageError("-o and -d cannot be used together");
        if (!options.outputFile && !options.outputFolder)
            throw CUsageError("say where to write: -o FILE for one input, -d DIR for many");
        if (options.outputFile && NamesFolder(*options.outputFile))
            throw CUsageError("-o names a file, but " + *options.outputFile + " is a folder; use -d " +
                              *options.outputFile + " to write into it");
        if (options.outputFile && options.inputs.size() > 1)
            throw CUsageError("-o names one output, but " + std::to_string(options.inputs.size()) +
                              " inputs were given; use -d DIR");
    }

    // A reference, as are the words Take returns, so the argument list must outlive the parser and
    // stay unchanged while it works.
    const std::vector<std::string>& m_args;
    size_t m_next = 0;
    // Set by ParseStep when a plus sign ended the step, and cleared at the start of each step.
    bool m_chained = false;
    // The operation whose --help was asked for.
    const STool* m_help_for = nullptr;
};

}  // namespace

const std::vector<SGlobalOption>& GlobalOptions() {
    // Built on the first call and shared from then on. Each entry gives the name, the value's name
    // or null for a switch, the help text, and the function that stores the value. These functions
    // run in the middle of parsing, so a CUsageError thrown by one ends the parse.
    static const std::vector<SGlobalOption> options = {
        {"-o", "FILE", "write the one input's result to FILE (- for the standard output)",
         [](SBatchOptions& o, const std::string& v) { o.outputFile = v; }},
        {"-d", "DIR", "write every result into DIR under its input's base name",
         [](SBatchOptions& o, const std::string& v) { o.outputFolder = v; }},
        {"--format", "EXT", "output format (otherwise the output name's extension, otherwise the input's format)",
         [](SBatchOptions& o, const std::string& v) {
             // The dot makes a path out of the bare extension, so jpg is looked up as .jpg, by the
             // same function that judges the name of an output file.
             const int format = SaveFormatOfPath("." + v);
             if (format < 0)
                 throw CUsageError("--format: '" + v + "' is not a format that can be written (" +
                                   WritableExtensions() + ")");
             o.format = format;
         }},
        {"--quality", "Q",
         "JPEG quality " + std::to_string(kJpegQualityRange.minimum) + "-" + std::to_string(kJpegQualityRange.maximum) +
             " (otherwise the input's, or the setting m_jpeg_quality)",
         [](SBatchOptions& o, const std::string& v) {
             o.quality =
                 static_cast<int>(WholeNumber("--quality", v, kJpegQualityRange.minimum, kJpegQualityRange.maximum));
         }},
        {"--max-kb", "KB", "JPEG outputs: the best quality whose file fits KB kilobytes",
         [](SBatchOptions& o, const std::string& v) {
             o.maxKb = static_cast<int>(WholeNumber("--max-kb", v, kSaveKbRange.minimum, kSaveKbRange.maximum));
         }},
        {"--tiff-compression", "KIND",
         "compression of TIFF outputs: " + TiffCompressionNames() + " (otherwise LZW, or CCITT G4 for black and white)",
         [](SBatchOptions& o, const std::string& v) {
             // The name must match exactly. What is stored is the codec's code for it, which the
             // batch runner hands to the picture when the output is a TIFF.
             for (const SCompression& kind : TiffCompressions())
                 if (v == kind.name) {
                     o.tiffCompression = kind.code;
                     return;
                 }
             throw CUsageError("--tiff-compression takes " + TiffCompressionNames() + ", not '" + v + "'");
         }},
        {"--all-frames", nullptr,
         "every frame of a multi-frame input: a multi-page TIFF, an animated GIF, or numbered files NAME-N.EXT",
         [](SBatchOptions& o, const std::string&) { o.allFrames = true; }},
        {"--strip", nullptr,
         "write outputs without the inputs' EXIF, XMP and colour profile (also the setting m_strip_metadata)",
         [](SBatchOptions& o, const std::string&) { o.strip = true; }},
        {"-j", "N", "files worked on at once (default: the number of cores)",
         [](SBatchOptions& o, const std::string& v) {
             // The minimum of 1 keeps out 0, which the batch runner takes to mean one worker per
             // core.
             o.jobs = static_cast<unsigned>(WholeNumber("-j", v, 1, kMaxJobs));
         }},
        {"--seed", "N", "seed for the random effect and blend edges: the same seed gives the same pictures",
         [](SBatchOptions& o, const std::string& v) {
             o.seed = static_cast<uint32_t>(WholeNumber("--seed", v, 0, UINT32_MAX));
         }},
        {"--max-pixels", "N",
         "refuse pictures of more than N pixels (otherwise the setting m_max_pixels, " +
             std::to_string(kDefaultMaxPixels) + " by default)",
         [](SBatchOptions& o, const std::string& v) {
             // The upper bound is LONG_MAX because WholeNumber works in long, although the limit
             // is stored in 64 unsigned bits.
             o.maxPixels = static_cast<uint64_t>(WholeNumber("--max-pixels", v, 1, LONG_MAX));
         }},
        {"--profile", "FILE", "take the defaults from this settings profile (INI file, section Vellumcraft)",
         [](SBatchOptions& o, const std::string& v) { o.profile = v; }},
        {"--quiet", nullptr, "no progress line and no summary",
         [](SBatchOptions& o, const std::string&) { o.quiet = true; }},
        {"--files-from", "LIST",
         "take inputs from the file LIST (- for the standard input), one path a line; blank lines are left out",
         [](SBatchOptions& o, const std::string& v) { AddListedPaths(v, o.inputs); }},
        {"--shard", "K/N",
         "work only on this worker's share of the inputs, worker K of N (K from 0 to N-1), split by a hash of "
         "each path; 'auto' takes K and N from a Slurm array, 'auto/N' K from JOB_COMPLETION_INDEX "
         "(Kubernetes indexed Job) or Slurm",
         [](SBatchOptions& o, const std::string& v) { o.shard = ParseShard(v, ProcessEnvironment); }},
        {"--skip-existing", nullptr, "leave out inputs whose output exists already, reporting them as skipped",
         [](SBatchOptions& o, const std::string&) { o.skipExisting = true; }},
        {"--report", "FILE",
         "append one JSON line per input to FILE: path, output, status (ok, failed, skipped), error, seconds",
         [](SBatchOptions& o, const std::string& v) { o.reportFile = v; }},
    };
    return options;
}

// The separator goes before each name except the first, so none is left at the end. GlobalOptions
// calls this while its table is being built, so it must not call GlobalOptions itself.
std::string TiffCompressionNames(char separator) {
    std::string names;
    for (const SCompression& kind : TiffCompressions())
        names += (names.empty() ? "" : std::string(1, separator)) + kind.name;
    return names;
}

// The arguments start with the first word after the program's name, as element 0 is already read
// as a command or an operation.
SCommandLine ParseCommandLine(const std::vector<std::string>& args) { return CParser(args).Parse(); }

// Keeps a name on one line and stops control bytes in it from acting on the terminal: an escape
// byte is shown as \x1b. Backslashes are doubled so that a real newline, shown as \n, differs from
// a backslash followed by an n, shown as \\n. Bytes from 0x80 up pass unchanged, which leaves
// UTF-8 names readable.
std::string PrintableName(const std::string& name) {
    std::string shown;
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes in
        // the comparison below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') shown += "\\\\";
        else if (c == '\n') shown += "\\n";
        else if (c == '\t') shown += "\\t";
        else if (c == '\r') shown += "\\r";
        else if (byte < 0x20 || byte == 0x7F) {
            // The escape takes four characters and the closing zero, so eight bytes are enough.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}
