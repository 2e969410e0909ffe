/*
 * Reads the options of one tool step from words, runs a list of such steps on a picture, and
 * writes a step back as a recipe line. TakeStepOption checks each word against the tool's
 * parameters and files the value in one of two maps: fixed values in given, percentages apart,
 * because these become pixels only once the picture is known. RunToolSteps resolves them through
 * ArgumentsFor just before each step, and FormatToolStep turns both maps back into text. The
 * step's operation must be set before any of these functions is called.
 */
#include "catalogue/tool_step.h"

#include <filesystem>

#include "effects/effect.h"
#include "kit/picture.h"

namespace {

std::string OptionList(const STool& operation) {
    if (operation.params.empty()) return operation.name + " takes no options";
    std::string list;
    for (const SParam& param : operation.params) list += (list.empty() ? "--" : ", --") + param.name;
    return operation.name + " takes " + list;
}

// A relative picture path in the first of the folders that holds it; else as written.
std::string LocatePicture(const std::string& text, const SStepContext& context) {
    // An empty or absolute path is passed on untouched, so the folders matter to relative paths
    // only.
    if (text.empty() || std::filesystem::path(text).is_absolute()) return text;
    std::error_code ec;
    for (const std::string& folder : context.pictureFolders) {
        const std::string found = FindPictureFile((std::filesystem::path(folder) / text).string());
        // The error_code overload makes a folder that cannot be read count as a miss instead of
        // throwing.
        if (std::filesystem::is_regular_file(found, ec)) return found;
    }
    return text;
}

// Keeps a parameter in only one of the two maps, so the last value given wins: "--size 10%"
// followed by "--size 12" leaves just 12. The step changes only after the text has parsed, so a
// refused value leaves the earlier one in place.
bool TakeValue(SToolStep& step, const SParam& param, const std::string& text, const SStepContext& context,
               std::string& error) {
    std::string percentError;
    if (const std::optional<double> percent = ParsePercentage(param, text, percentError)) {
        step.given.erase(param.name);
        step.percentages[param.name] = *percent;
        return true;
    }
    // No percentage and no error text means the value was not written as one, and it goes on to
    // the ordinary parser.
    if (!percentError.empty()) {
        error = percentError;
        return false;
    }
    const std::string located = param.kind == ParamKind::Picture ? LocatePicture(text, context) : text;
    const std::optional<ParamValue> value = ParseParamValue(param, located, error);
    if (!value) return false;
    step.percentages.erase(param.name);
    step.given[param.name] = *value;
    return true;
}

// A word as the recipe reader splits it back: quoted where it holds anything beyond plain characters,
// a quote inside written as '\''.
std::string QuotedWord(const std::string& word) {
    // An empty word must be quoted or it would vanish from the line. "#" and "+" are quoted only
    // when they stand alone; inside a longer word, as in "#ff0000", they stay plain.
    const bool plain =
        !word.empty() && word != "#" && word != "+" &&
        word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.,:/%+=#@") ==
            std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // The word it's becomes 'it'\''s': close the quote, add an escaped quote, open it again.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// Works on a copy of given, so the step keeps its percentages and can run again on a picture of
// another size. Each name in percentages must belong to the tool, since FindParam's result is
// dereferenced unchecked; TakeValue files them under names taken from the tool's own parameters.
CArguments SToolStep::ArgumentsFor(const CSettings& settings, const CPicture& picture) const {
    if (percentages.empty()) return CArguments(operation->params, given, settings, picture);
    std::map<std::string, ParamValue> values = given;
    for (const auto& [name, percent] : percentages)
        values[name] = ResolveLength(*operation->FindParam(name), percent, picture);
    return CArguments(operation->params, values, settings, picture);
}

bool TakeStepOption(SToolStep& step, const std::string& token, const NextWord& next, const SStepContext& context,
                    std::string& error) {
    const STool& operation = *step.operation;
    if (!token.starts_with("--")) {
        error = "unknown option '" + token + "'";
        return false;
    }
    const auto equals = token.find('=');
    // For "--size=10" the equals sign is at 6, so the name is the 4 characters from position 2,
    // "size", and the inline value is "10". Only the first equals sign splits, so a value may
    // contain more of them.
    const std::string name = token.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    std::optional<std::string> inlineValue;
    if (equals != std::string::npos) inlineValue = token.substr(equals + 1);

    if (const SParam* param = operation.FindParam(name)) {
        // A bare flag must not call next(), which would swallow the following option;
        // "--name=value" on a flag still goes through the value parser.
        if (param->kind == ParamKind::Flag && !inlineValue) {
            step.given[param->name] = true;
            return true;
        }
        const std::string* value = inlineValue ? &*inlineValue : next();
        if (!value) {
            error = "--" + name + " needs a value";
            return false;
        }
        return TakeValue(step, *param, *value, context, error);
    }
    // Reached only when no parameter has the full name, so a parameter whose own name starts with
    // "no-" takes precedence over the negated form.
    if (name.starts_with("no-") && !inlineValue) {
        const SParam* param = operation.FindParam(name.substr(3));
        if (param && param->kind == ParamKind::Flag) {
            step.given[param->name] = false;
            return true;
        }
        if (param && param->kind == ParamKind::Picture) {
            // An empty optional records "no picture" as an explicit choice, which differs from
            // leaving the name out of given.
            step.given[param->name] = std::optional<std::string>();
            return true;
        }
    }
    error = "unknown option '--" + name + "': " + OptionList(operation);
    return false;
}

bool CheckStep(const SToolStep& step, std::string& error) {
    if (!step.operation->check) return true;
    error = step.operation->check(step.given);
    return error.empty();
}

bool RunToolSteps(const std::vector<SToolStep>& steps, CPicture& picture, const CSettings& settings,
                  const RandomStepRunner& randomStep, std::string& error) {
    // A frame keeps its timing through operations that make a new picture.
    const uint32_t delay = picture.GetFrameDelay();
    const uint8_t disposal = picture.GetDisposalMethod();
    const int loops = picture.GetLoops();
    for (size_t n = 0; n < steps.size(); ++n) {
        // Cancelling returns false with error left as it was, so a caller can tell it from a
        // failed step only by the picture's flag or an error text it cleared beforehand.
        if (picture.IsCancelRequested()) return false;
        const STool& operation = *steps[n].operation;
        // Built inside the loop because an earlier step may have changed the picture's size: a
        // percentage in the second step is measured on the first step's result.
        const CArguments args = steps[n].ArgumentsFor(settings, picture);
        SToolInput input{picture, args, settings};
        std::string problem;
        const auto run = [&] { return operation.run(input, problem); };
        // The runner wraps only tools that use the random generator, and only if one was passed;
        // otherwise the step runs directly.
        if (!(operation.usesRandom && randomStep ? randomStep(n, run) : run())) {
            error = operation.name + ": " + (problem.empty() ? picture.GetLastError() : problem);
            return false;
        }
    }
    // Put back only after all steps succeed; the early returns above skip this.
    picture.SetFrameDelay(delay);
    picture.SetDisposalMethod(disposal);
    picture.SetLoops(loops);
    return true;
}

// Options come out in the order the tool declares its parameters, not the order they were typed,
// so equal steps give equal lines. Parameters in neither map are left out and stay open to the
// settings when the line is read again.
std::string FormatToolStep(const SToolStep& step) {
    std::string line = step.operation->name;
    for (const SParam& param : step.operation->params) {
        if (const auto percent = step.percentages.find(param.name); percent != step.percentages.end()) {
            // Written without the locale, as the reader takes it.
            line += " --" + param.name + " " + FormatParamValue(param, percent->second) + "%";
            continue;
        }
        const auto given = step.given.find(param.name);
        if (given == step.given.end()) continue;
        if (param.kind == ParamKind::Flag) {
            line += (std::get<bool>(given->second) ? " --" : " --no-") + param.name;
        } else if (const auto* picture = std::get_if<std::optional<std::string>>(&given->second);
                   picture && !*picture) {
            line += " --no-" + param.name;
        } else {
            // A text as it is: the formatted value shows it in quotes for people.
            const std::string* text = std::get_if<std::string>(&given->second);
            line += " --" + param.name + " " + QuotedWord(text ? *text : FormatParamValue(param, given->second));
        }
    }
    return line;
}
