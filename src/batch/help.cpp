/*
 * Holds the fixed help paragraphs and prints them together with text generated from the operation
 * and global option tables. PrintUsage writes the general help, PrintOperations a line for each
 * operation, and PrintOperation the options of one, using OptionForms for the spelling and
 * DefaultText for the default. The caller chooses the output stream, and the settings it passes
 * decide which defaults are shown.
 */
#include "batch/help.h"

#include <algorithm>
#include <string>

#include "batch/command_line.h"
#include "kit/picture.h"

namespace {

// Names are padded to this width but not cut: one of 10 characters gets 14 spaces, while one
// longer than 24 pushes its help text to the right.
constexpr int kNameColumn = 24;

}  // namespace

// The extern declaration in help.h gives this constant external linkage; without it, a const at
// namespace scope would be visible only in this source file. The text has no final line break, as
// PrintUsage adds the spacing.
const char* const kRunDescription =
    "Runs the editor's operations on picture files. Operations chain with a lone '+'; an operation's\n"
    "options end at the next '+' or at the first input. A flag takes --name or --no-name, a picture\n"
    "option --name FILE or --no-name for none; colours are #RRGGBB. Options left out take the editor's\n"
    "settings (its defaults, or those of --profile). A length (a thickness, padding, gap, distance,\n"
    "text height or bar size: 'N%' in the list) also takes a percentage of each picture's shorter side,\n"
    "as --thickness 2%, so that pictures of every size look alike.";

const char* const kRecipeDescription =
    "A recipe is a chain kept in a file: a line 'title: WHAT IT DOES', then one operation with its\n"
    "options a line, written as on the command line; lines starting with '#' are comments.\n"
    "'kestrix-batch --recipe NAME' runs the recipe NAME.recipe of the user's recipe folder or, when\n"
    "there is none, the built-in one; a value with a '/' or ending in .recipe names a file.\n"
    "'kestrix-batch recipes' lists the recipes, 'kestrix-batch recipes NAME' prints one.";

const char* const kListAndInfoDescription =
    "'kestrix-batch list' shows the operations, 'kestrix-batch list OP' (or 'OP --help') the options\n"
    "of one, with the defaults of --profile when it is given.\n"
    "'kestrix-batch info' prints one line per file, tab separated: name, format, width, height,\n"
    "bits per pixel, frames, resolution (dpi), transparent index, alpha (yes/no); with --palette\n"
    "each line is followed by the colour table, one 'index r g b a' line per entry.";

// PrintUsage continues the last line of this text with the exit statuses, so it must end in a full
// sentence without a line break.
const char* const kResultsDescription =
    "Results are written atomically; an input is replaced only when -o names it. A file that fails\n"
    "is reported and the others go on.";

const std::vector<std::string>& SynopsisForms() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> forms = {
        "kestrix-batch OP [OP-OPTIONS] [+ OP [OP-OPTIONS]]... INPUT... (-o OUTPUT | -d DIR) [OPTIONS]",
        "kestrix-batch --recipe NAME|FILE INPUT... (-o OUTPUT | -d DIR) [OPTIONS]",
        "kestrix-batch recipes [NAME]",
        "kestrix-batch info [--palette] FILE...",
        "kestrix-batch list [OP] [--profile FILE]",
        "kestrix-batch OP --help",
        "kestrix-batch --version",
    };
    return forms;
}

const std::vector<SExitStatus>& ExitStatuses() {
    // Code 0 has to stay first, because PrintUsage leaves out the comma for that code and not for
    // the first position.
    static const std::vector<SExitStatus> statuses = {
        {0, "all succeeded"},
        {1, "some failed"},
        {2, "usage error"},
    };
    return statuses;
}

// A flag x gives "--x, --no-x" and a picture option x gives "--x FILE, --no-x". Other kinds show
// their value's description, followed by " or N%" when the parameter is a length.
std::string OptionForms(const SParam& param) {
    switch (param.kind) {
    case ParamKind::Flag: return "--" + param.name + ", --no-" + param.name;
    case ParamKind::Picture: return "--" + param.name + " FILE, --no-" + param.name;
    default: return "--" + param.name + " " + DescribeKind(param) + (param.length ? " or N%" : "");
    }
}

// A written description wins, and the settings are then not looked at.
std::string DefaultText(const SParam& param, const CSettings& settings) {
    if (!param.fallback.description.empty()) return param.fallback.description;
    // No input is open when help is printed, so a default-constructed picture is passed in its
    // place.
    return FormatParamValue(param, ResolveDefault(param, settings, CPicture()));
}

void PrintUsage(std::FILE* out) {
    const std::vector<std::string>& forms = SynopsisForms();
    // The later forms are indented by seven spaces, the width of "usage: ", so that all of them
    // line up.
    for (size_t n = 0; n < forms.size(); ++n)
        std::fprintf(out, "%s%s\n", n == 0 ? "usage: " : "       ", forms[n].c_str());
    // The paragraphs are passed as arguments and not as the format, since the run description
    // contains percent signs that fprintf would otherwise interpret.
    std::fprintf(out, "\n%s\n\noptions:\n", kRunDescription);
    for (const SGlobalOption& option : GlobalOptions()) {
        const std::string optionForms =
            std::string(option.name) + (option.valueName ? std::string(" ") + option.valueName : "");
        std::fprintf(out, "  %-*s %s\n", kNameColumn, optionForms.c_str(), option.help.c_str());
    }
    std::fprintf(out, "\n%s\n\n%s\n\n%s Exit status:", kRecipeDescription, kListAndInfoDescription,
                 kResultsDescription);
    // With the present table the line reads "Exit status: 0 all succeeded, 1 some failed, 2 usage
    // error."
    for (const SExitStatus& status : ExitStatuses())
        std::fprintf(out, "%s %d %s", status.code == 0 ? "" : ",", status.code, status.meaning);
    std::fputs(".\n", out);
}

void PrintOperations(std::FILE* out) {
    for (const STool& operation : AllTools())
        std::fprintf(out, "  %-*s %s\n", kNameColumn, operation.name.c_str(), operation.help.c_str());
}

void PrintOperation(std::FILE* out, const STool& operation, const CSettings& settings) {
    std::fprintf(out, "%s: %s\n", operation.name.c_str(), operation.help.c_str());
    if (operation.params.empty()) {
        std::fputs("  no options\n", out);
        return;
    }
    // The strings returned here are temporaries that live until the whole fprintf call is done, so
    // their c_str() pointers stay valid while it prints.
    for (const SParam& param : operation.params)
        std::fprintf(out, "  %s\n      %s (default: %s)\n", OptionForms(param).c_str(), param.help.c_str(),
                     DefaultText(param, settings).c_str());
}
