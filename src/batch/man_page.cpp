/*
 * Builds the manual page as one roff string, section by section, from the option, operation and
 * exit status tables plus a few fixed texts and examples. ManPage writes the sections in order
 * into a single stream. Plain text passes through Roff on its way there, while the macros and the
 * few literal lines written directly carry their own escapes. TaggedParagraph serves wherever a
 * term is followed by its explanation. The settings passed in decide which default values the page
 * shows.
 */
#include "batch/man_page.h"

#include <sstream>
#include <vector>

#include "batch/command_line.h"
#include "batch/help.h"
#include "catalogue/settings.h"

namespace {

// Both texts are held as plain text and escaped only when the page is written.
struct SExample {
    const char* command;
    const char* meaning;
};
const std::vector<SExample> kExamples = {
    {"kestrix-batch drop-shadow photo.jpg -o shadow.jpg", "One picture with a drop shadow."},
    {"kestrix-batch solid-frame --x 12 --y 12 + resize --scale 0.5 *.png -d framed",
     "A frame, then half the size, for every PNG file, into the folder framed."},
    {"kestrix-batch convert --format png photos/*.bmp -d png", "Every BMP file converted to PNG."},
    {"kestrix-batch --recipe gallery-black photos/*.jpg -d gallery",
     "The built-in recipe gallery-black (see kestrix-batch recipes) on every JPEG file."},
    {"find photos -name '*.jpg' | kestrix-batch negative --files-from - -d out \\\n"
     "    --shard 2/4 --skip-existing --report report-2.jsonl",
     "The third of four workers: its share of a list of files, leaving out results written by an earlier run, with "
     "a line per file in report-2.jsonl."},
};

// Text as roff shows it: backslashes and line-starting control characters escaped, and the dashes
// of options (a dash at a word's start, or after another) as minus signs.
std::string Roff(const std::string& text) {
    // The state starts as if a line had just begun after a space, so a leading full stop or dash
    // is escaped too. For example, "drop-shadow --x 12" becomes "drop-shadow \-\-x 12": the first
    // dash follows a letter and stays, the next follows a space, and the last follows a dash.
    std::string out;
    bool lineStart = true;
    char previous = ' ';
    for (const char c : text) {
        // A line that starts with a full stop or an apostrophe would be taken for a roff request
        // and vanish from the page. The zero-width \& in front makes it ordinary text.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') out += "\\e";
        else if (c == '-' && (previous == ' ' || previous == '\n' || previous == '-' || previous == '(' ||
                              previous == '|' || previous == '\'' || previous == '['))
            out += "\\-";
        else out += c;
        // Both variables follow the source text, not the escaped output, so an added escape can't
        // affect how the next character is judged.
        lineStart = c == '\n';
        previous = c;
    }
    return out;
}

void Section(std::ostringstream& out, const char* name) { out << ".SH " << name << "\n"; }

// Takes tag and text unescaped. The font changes are added outside Roff, which would otherwise
// turn their backslashes into visible ones.
void TaggedParagraph(std::ostringstream& out, const std::string& tag, const std::string& text) {
    out << ".TP\n\\fB" << Roff(tag) << "\\fR\n" << Roff(text) << "\n";
}

}  // namespace

std::string ManPage(const std::string& version, const CSettings& settings, const std::string& programFolder) {
    std::ostringstream out;
    // Written without Roff, so the dashes are escaped by hand here and in the NAME line. The
    // version goes in as it is.
    out << ".TH KESTRIX\\-BATCH 1 \"\" \"Kestrix " << version << "\" \"User Commands\"\n";
    Section(out, "NAME");
    out << "kestrix\\-batch \\- decorate, change and convert pictures on the command line\n";

    Section(out, "SYNOPSIS");
    // Between .nf and .fi roff doesn't refill lines, so a form keeps its own line breaks.
    for (const std::string& form : SynopsisForms()) out << ".nf\n" << Roff(form) << "\n.fi\n";

    Section(out, "DESCRIPTION");
    out << Roff(kRunDescription) << "\n.PP\n"
        << Roff(kRecipeDescription) << "\n.PP\n"
        << Roff(kListAndInfoDescription) << "\n.PP\n"
        << Roff(kResultsDescription) << "\n";

    Section(out, "OPTIONS");
    // An option that takes no value has a null valueName and is tagged by its name alone.
    for (const SGlobalOption& option : GlobalOptions())
        TaggedParagraph(out, std::string(option.name) + (option.valueName ? std::string(" ") + option.valueName : ""),
                        option.help);

    Section(out, "OPERATIONS");
    out << "Each operation's options, with the default each takes when it is left out.\n";
    for (const STool& operation : AllTools()) {
        out << ".SS " << Roff(operation.name) << "\n" << Roff(operation.help) << "\n";
        // The .PP starts a new paragraph; without it the note would run on from the help text
        // above.
        if (operation.params.empty()) out << ".PP\nNo options.\n";
        for (const SParam& param : operation.params)
            TaggedParagraph(out, OptionForms(param), param.help + " (default: " + DefaultText(param, settings) + ")");
    }

    Section(out, "EXIT STATUS");
    for (const SExitStatus& status : ExitStatuses()) TaggedParagraph(out, std::to_string(status.code), status.meaning);

    Section(out, "EXAMPLES");
    // The command is set indented and unfilled, so the example spread over two lines keeps its
    // break, and its trailing backslash prints because Roff made it \e.
    for (const SExample& example : kExamples)
        out << ".PP\n" << Roff(example.meaning) << "\n.PP\n.RS\n.nf\n" << Roff(example.command) << "\n.fi\n.RE\n";

    Section(out, "FILES");
    TaggedParagraph(out, "$XDG_CONFIG_HOME/kestrix/kestrix.ini",
                    "The editor's settings profile (usually ~/.config/kestrix/kestrix.ini; $KESTRIX_PROFILE names "
                    "another). kestrix-batch reads it only when --profile names it, to run with the values the "
                    "editor remembers; otherwise every option left out takes its built-in default.");
    TaggedParagraph(out, programFolder + "/img",
                    "The picture collections (patterns, frames, masks) that the defaults of picture options name.");
    TaggedParagraph(out, "$XDG_DATA_HOME/kestrix/recipes/NAME.recipe",
                    "The user's recipes (usually ~/.local/share/kestrix/recipes); one of the same name as a built-in "
                    "recipe is taken in its place.");
    TaggedParagraph(out, programFolder + "/recipes",
                    "The built-in recipes. A relative picture path in a recipe is looked for beside the recipe, then "
                    "in " +
                        programFolder + " (img/frames/...).");
    return out.str();
}
