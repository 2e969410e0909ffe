/*
 * Assembles a bash completion script as one string from the table of operations, the global
 * options and the format table, so that the script's word lists follow those declarations.
 * BashCompletion has OperationBranches fill two streams with case branches, then writes the shell
 * helper functions and the main shell function around them. Names go into the shell text as they
 * are, inside single quotes or as case patterns, so a name with a space or a quote would break its
 * list. In the script the first matching branch returns, which makes the order of the pieces
 * matter.
 */
#include "batch/completion.h"

#include <set>
#include <sstream>
#include <vector>

#include "batch/command_line.h"
#include "document/format_table.h"

namespace {

// Global options whose value is a file or folder, completed as such.
struct SPathOption {
    // Becomes a case pattern matched against the whole previous word.
    const char* name;
    // Runs inside the shell function, where cur is the word being typed. It has no closing
    // semicolon because the loop that writes the branches adds "; return ;;".
    const char* completion;  // the shell code that fills COMPREPLY
};
// The option compopt -o filenames makes bash treat the replies as file names, so it escapes
// special characters and puts a slash after folders. The entry for --recipe offers both files and
// recipe names, as its value may be either.
const std::vector<SPathOption> kPathOptions = {
    {"-o", "_kestrix_batch_pictures \"$cur\""},
    {"-d", "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\"))"},
    {"--files-from", "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))"},
    {"--report", "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))"},
    {"--profile", "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))"},
    {"--recipe",
     "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\") $(compgen -W "
     "\"$(_kestrix_batch_recipes)\" -- \"$cur\"))"},
};

std::string Join(const std::vector<std::string>& words) {
    std::string joined;
    // The separator depends on what has been collected so far, so "a" and "b" give "a b" with no
    // space at either end, and an empty list gives an empty string.
    for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// Every extension of the formats that can be read, or only of those that can be written.
std::vector<std::string> Extensions(bool writableOnly) {
    // The set drops extensions that several rows share and sorts the rest, so the order of the
    // table does not affect the script.
    std::set<std::string> extensions;
    for (const SFormatRow& row : FormatTable()) {
        // The kAllFormatsRow row is left out in both modes; the savable test counts only when
        // writableOnly is set.
        if (row.id == kAllFormatsRow || (writableOnly && !IsSavableFormat(row.id))) continue;
        for (const std::string& extension : ExtensionsOf(row.patterns)) extensions.insert(extension);
    }
    return {extensions.begin(), extensions.end()};
}

// The script stops after one of these with nothing to offer. Switches must stay out, or the word
// after a switch would get no completion.
std::string ValuedGlobalOptions() {
    std::vector<std::string> names;
    for (const SGlobalOption& option : GlobalOptions())
        if (option.valueName) names.push_back(option.name);
    return Join(names);
}

// Switches are included here, because this list is offered when the word being typed starts with
// '-'.
std::string AllGlobalOptions() {
    std::vector<std::string> names;
    for (const SGlobalOption& option : GlobalOptions()) names.push_back(option.name);
    return Join(names);
}

// The case branches that give an operation's options, and those that complete their values.
void OperationBranches(std::ostringstream& options, std::ostringstream& values) {
    // One pass fills both streams, so an option's name and the completion of its value come from
    // the same declaration.
    for (const STool& operation : AllTools()) {
        std::vector<std::string> names;
        for (const SParam& param : operation.params) {
            names.push_back("--" + param.name);
            if (param.kind == ParamKind::Flag || param.kind == ParamKind::Picture)
                names.push_back("--no-" + param.name);
            // The pattern pairs operation and option, as in "OP:--NAME", because two operations
            // may have options of the same name with different values.
            const std::string label = "        " + operation.name + ":--" + param.name + ") ";
            if (param.kind == ParamKind::Picture) values << label << "_kestrix_batch_pictures \"$cur\"; return ;;\n";
            if (param.kind == ParamKind::Choice) {
                std::vector<std::string> choices;
                for (const SChoice& choice : param.choices) choices.push_back(choice.name);
                values << label << "COMPREPLY=($(compgen -W '" << Join(choices) << "' -- \"$cur\")); return ;;\n";
            }
            // The remaining kinds take a typed value. Their branch returns with no replies,
            // otherwise the script would go on to offer picture files. A flag gets no branch,
            // since the word after it is not its value.
            if (param.kind != ParamKind::Flag && param.kind != ParamKind::Picture && param.kind != ParamKind::Choice)
                values << label << "return ;;\n";
        }
        options << "        " << operation.name << ") echo '" << Join(names) << "' ;;\n";
    }
}

std::string OperationNames() {
    std::vector<std::string> names;
    for (const STool& operation : AllTools()) names.push_back(operation.name);
    return Join(names);
}

// Turns "bmp" and "png" into "*.bmp|*.png". The script compares these with a lower-cased file
// name, so the extensions must be lower case, and an empty list would leave a case branch without
// a pattern.
std::string CasePatterns(const std::vector<std::string>& extensions) {
    std::string patterns;
    for (const std::string& extension : extensions) patterns += (patterns.empty() ? "*." : "|*.") + extension;
    return patterns;
}

}  // namespace

std::string BashCompletion() {
    std::ostringstream optionBranches, valueBranches;
    OperationBranches(optionBranches, valueBranches);
    std::ostringstream out;
    // The shell loop finds the operation that the cursor belongs to. In "kestrix-batch A --x 3 + B
    // --" the first word sets operation to A, the '+' turns expect_operation back on, and the next
    // word sets it to B, whose options are then offered. Directly after a '+' only operation names
    // are offered, while info, list and recipes appear just for the first word. Recipe names are
    // fetched by running the program at completion time, unlike the operations, which are fixed in
    // the script.
    out << "# bash completion for kestrix-batch, made from its operations and options at build time.\n\n"
           "_kestrix_batch_operations='"
        << OperationNames()
        << "'\n\n"
           "# The options of one operation.\n"
           "_kestrix_batch_operation_options() {\n"
           "    case $1 in\n"
        << optionBranches.str()
        << "    esac\n"
           "}\n\n"
           "# Picture files (by the extensions the program reads, in any case) and folders.\n"
           "_kestrix_batch_pictures() {\n"
           "    local IFS=$'\\n' candidate\n"
           "    compopt -o filenames 2>/dev/null\n"
           "    for candidate in $(compgen -f -- \"$1\"); do\n"
           "        if [[ -d $candidate ]]; then COMPREPLY+=(\"$candidate\"); continue; fi\n"
           "        case ${candidate,,} in\n"
           "        "
        << CasePatterns(Extensions(false))
        << ") COMPREPLY+=(\"$candidate\") ;;\n"
           "        esac\n"
           "    done\n"
           "}\n\n"
           "# The names of the installed recipes.\n"
           "_kestrix_batch_recipes() {\n"
           "    \"${COMP_WORDS[0]}\" recipes 2>/dev/null | awk '{print $1}'\n"
           "}\n\n"
           "_kestrix_batch() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local operation='' expect_operation=1 word n\n"
           "    COMPREPLY=()\n"
           "    # The operation whose options are being written: the first word, or the word after a '+'.\n"
           "    for ((n = 1; n < COMP_CWORD; n++)); do\n"
           "        word=${COMP_WORDS[n]}\n"
           "        if ((expect_operation)); then operation=$word; expect_operation=0;\n"
           "        elif [[ $word == + ]]; then expect_operation=1; fi\n"
           "    done\n"
           "    if ((expect_operation)); then\n"
           "        if ((COMP_CWORD == 1)); then\n"
           "            COMPREPLY=($(compgen -W \"$_kestrix_batch_operations info list recipes --recipe --help "
           "--version\" -- "
           "\"$cur\"))\n"
           "        else\n"
           "            COMPREPLY=($(compgen -W \"$_kestrix_batch_operations\" -- \"$cur\"))\n"
           "        fi\n"
           "        return\n"
           "    fi\n"
           "    case $operation in\n"
           "    list) ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W \"$_kestrix_batch_operations\" -- \"$cur\")); "
           "return ;;\n"
           "    recipes) ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W \"$(_kestrix_batch_recipes)\" -- \"$cur\")); "
           "return ;;\n"
           "    info)\n"
           "        [[ $cur == -* ]] && COMPREPLY=($(compgen -W '--palette' -- \"$cur\")) || _kestrix_batch_pictures "
           "\"$cur\"\n"
           "        return ;;\n"
           "    --help | --version) return ;;\n"
           "    esac\n"
           "    case $prev in\n";
    // These branches must come before the loop over the valued options, which returns without
    // replies for any option it lists.
    for (const SPathOption& option : kPathOptions)
        out << "    " << option.name << ") " << option.completion << "; return ;;\n";
    // Only extensions that can be written are offered for --format. The compression names are
    // asked for with spaces between them, as compgen -W splits its list on white space. After
    // these come the operation's own values, then option names if the word starts with '-', and
    // picture files last.
    out << "    --format) COMPREPLY=($(compgen -W '" << Join(Extensions(true)) << "' -- \"$cur\")); return ;;\n"
        << "    --tiff-compression) COMPREPLY=($(compgen -W '" << TiffCompressionNames(' ')
        << "' -- \"$cur\")); return ;;\n"
           "    esac\n"
           "    # Any other option that takes a value: nothing to offer.\n"
           "    for word in "
        << ValuedGlobalOptions()
        << "; do [[ $prev == \"$word\" ]] && return; done\n"
           "    case $operation:$prev in\n"
        << valueBranches.str()
        << "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$(_kestrix_batch_operation_options \"$operation\") "
        << AllGlobalOptions()
        << "\" -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    _kestrix_batch_pictures \"$cur\"\n"
           "}\n"
           "complete -F _kestrix_batch kestrix-batch\n";
    return out.str();
}
