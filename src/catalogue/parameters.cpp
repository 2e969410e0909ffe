/*
 * Declares the parameters of operations and turns typed text, remembered settings and the picture
 * at hand into their values. Functions such as Integer or Colour build an SParam around an
 * SParamDefault, a set of functions that reads a default and, for pictures, stores it back. Typed
 * text passes through ParsePercentage with ResolveLength or through ParseParamValue; CArguments
 * then joins the given values with resolved defaults for the operation to read by name. Values
 * travel as a ParamValue, whose held type has to fit the parameter's kind.
 */
#include "catalogue/parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "effects/effect.h"
#include "kit/picture.h"

namespace {

// Fits a value of a neighbouring type (an int setting, a float setting) to the kind of its parameter.
ParamValue Coerce(ParamKind kind, ParamValue value) {
    // Only a long is converted; a value of another type passes through unchanged. A setting of 1
    // becomes true for a flag, and 255 becomes pure red for a colour, as COLORREF keeps red in the
    // lowest byte.
    if (const long* number = std::get_if<long>(&value)) {
        switch (kind) {
        case ParamKind::Flag: return *number != 0;
        case ParamKind::Real: return static_cast<double>(*number);
        case ParamKind::Colour: return static_cast<COLORREF>(*number);
        default: break;
        }
    }
    return value;
}

// The whole text must be the number: "12px" stops at the p and is refused, as are empty text, a
// leading space or plus sign, and a number too large for long.
std::optional<long> ParseWhole(const std::string& text) {
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> ParseDecimal(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan", which isfinite keeps out.
    if (error != std::errc() || stop != end || text.empty() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<COLORREF> ParseColour(const std::string& text) {
    constexpr size_t kColourLength = 7;  // #RRGGBB
    if (text.size() != kColourLength || text[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    const char* end = text.data() + text.size();
    // With the length fixed at seven, six hex digits are left and cannot overflow 32 bits. Any
    // other character stops the reading early and fails the check below.
    const auto [stop, error] = std::from_chars(text.data() + 1, end, rgb, 16);
    if (error != std::errc() || stop != end) return std::nullopt;
    // Each cast keeps the lowest byte: #FF8000 gives FF, then 80 out of FF80, then 00.
    return RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

std::string ShortestDecimal(double value) {
    char buffer[32];
    // A value that came from a single-precision setting is written as that setting holds it.
    const float single = static_cast<float>(value);
    // A setting of 0.1f is 0.10000000149011612 as a double. It survives the trip through float
    // unchanged, so it is written as 0.1.
    const auto [end, error] = static_cast<double>(single) == value
                                  ? std::to_chars(buffer, buffer + sizeof buffer, single)
                                  : std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

std::string ChoiceNames(const SParam& param) {
    std::string names;
    for (const SChoice& choice : param.choices) names += (names.empty() ? "" : "|") + std::string(choice.name);
    return names;
}

// Sets what all kinds share; ranges, choices and arrows are added by the callers.
SParam Declare(std::string name, ParamKind kind, SParamDefault fallback, std::string help) {
    SParam param;
    param.name = std::move(name);
    param.kind = kind;
    param.fallback = std::move(fallback);
    param.help = std::move(help);
    return param;
}

}  // namespace

// Has no function to store a value, so using such a parameter changes no setting.
SParamDefault Fixed(ParamValue value) {
    return {[value](const CSettings&, const CPicture&) { return value; }, {}, {}};
}

// Reads the path only while the switch is not 0. Storing no picture clears the switch but keeps
// the path, and the last function returns that path even when the switch is off.
SParamDefault PictureSetting(int CSettings::*use, std::string CSettings::*path) {
    return {[use, path](const CSettings& settings, const CPicture&) {
                return ParamValue(settings.*use ? std::optional<std::string>(settings.*path) : std::nullopt);
            },
            {},
            [use, path](CSettings& settings, const ParamValue& value) {
                const auto& picture = std::get<std::optional<std::string>>(value);
                settings.*use = picture.has_value() ? 1 : 0;
                if (picture) settings.*path = *picture;
            },
            nullptr,
            [path](const CSettings& settings) { return settings.*path; }};
}

// Without a switch the default is always a path, even an empty one, and storing no picture leaves
// the setting as it was.
SParamDefault PictureSetting(std::string CSettings::*path) {
    return {[path](const CSettings& settings, const CPicture&) {
                return ParamValue(std::optional<std::string>(settings.*path));
            },
            {},
            [path](CSettings& settings, const ParamValue& value) {
                if (const auto& picture = std::get<std::optional<std::string>>(value)) settings.*path = *picture;
            }};
}

SParamDefault FromSettings(std::function<ParamValue(const CSettings&)> value) {
    return {[value = std::move(value)](const CSettings& settings, const CPicture&) { return value(settings); }, {}, {}};
}

// For defaults that depend on the picture; the description fills a place that the other defaults
// here leave empty.
SParamDefault FromPicture(std::string description, std::function<ParamValue(const CPicture&)> value) {
    return {[value = std::move(value)](const CSettings&, const CPicture& picture) { return value(picture); },
            std::move(description),
            {}};
}

SParam Integer(std::string name, long min, long max, SParamDefault fallback, std::string help) {
    SParam param = Declare(std::move(name), ParamKind::Integer, std::move(fallback), std::move(help));
    param.min = static_cast<double>(min);
    param.max = static_cast<double>(max);
    return param;
}

SParam Real(std::string name, double min, double max, SParamDefault fallback, std::string help) {
    SParam param = Declare(std::move(name), ParamKind::Real, std::move(fallback), std::move(help));
    param.min = min;
    param.max = max;
    return param;
}

SParam Flag(std::string name, SParamDefault fallback, std::string help) {
    return Declare(std::move(name), ParamKind::Flag, std::move(fallback), std::move(help));
}

SParam Colour(std::string name, SParamDefault fallback, std::string help) {
    return Declare(std::move(name), ParamKind::Colour, std::move(fallback), std::move(help));
}

SParam Text(std::string name, SParamDefault fallback, std::string help) {
    return Declare(std::move(name), ParamKind::Text, std::move(fallback), std::move(help));
}

SParam Picture(std::string name, SParamDefault fallback, std::string help) {
    return Declare(std::move(name), ParamKind::Picture, std::move(fallback), std::move(help));
}

// The fallback supplies a choice's value, not its place in the list.
SParam Choice(std::string name, std::vector<SChoice> choices, SParamDefault fallback, std::string help) {
    SParam param = Declare(std::move(name), ParamKind::Choice, std::move(fallback), std::move(help));
    param.choices = std::move(choices);
    return param;
}

// Affects only the arrows; typed values are still checked against min and max.
SParam WithArrows(SParam param, int low, int high) {
    param.arrows = SRange{low, high};
    return param;
}

SParam Preferred(SParam param, SParamDefault preferred) {
    param.preferred = std::move(preferred);
    return param;
}

SRange IntegerRange(const SParam& param) { return {static_cast<int>(param.min), static_cast<int>(param.max)}; }

SRange ArrowRange(const SParam& param) { return param.arrows.value_or(IntegerRange(param)); }

// Turns a value into its place in the list: with values 10 and 20, 20 gives 1. A value that no
// choice has gives -1.
int ChoiceIndex(const SParam& param, long value) {
    for (size_t i = 0; i < param.choices.size(); ++i)
        if (param.choices[i].value == value) return static_cast<int>(i);
    return -1;
}

// Has an effect on integers only; for another kind the mark stays off.
SParam Length(SParam param) {
    param.length = param.kind == ParamKind::Integer;
    return param;
}

SParam WritesFile(SParam param) {
    param.writes_file = true;
    return param;
}

// An empty result means two things: with error untouched the text is no percentage and can be
// parsed as usual, with error set it was a bad one. The caller therefore needs error to be empty
// beforehand.
std::optional<double> ParsePercentage(const SParam& param, const std::string& text, std::string& error) {
    if (!text.ends_with('%')) return std::nullopt;
    const std::string option = "--" + param.name;
    if (!param.length) {
        // A text may well end in a percent sign; only a number that is not a length cannot.
        if (param.kind == ParamKind::Integer || param.kind == ParamKind::Real)
            error = option + " is not a length and takes no percentage, not '" + text + "'";
        return std::nullopt;
    }
    // Negative where the parameter takes negative lengths (a text's character height).
    constexpr double kWhole = 100;
    const double lowest = param.min < 0 ? -kWhole : 0;
    // For a lone "%" this leaves empty text, which fails to parse and ends in the error below.
    const std::optional<double> percent = ParseDecimal(text.substr(0, text.size() - 1));
    if (percent && *percent >= lowest && *percent <= kWhole) return percent;
    error = option + " takes a percentage of the picture's shorter side from " + ShortestDecimal(lowest) + "% to " +
            ShortestDecimal(kWhole) + "%, not '" + text + "'";
    return std::nullopt;
}

// Takes the shorter side, rounds halves away from zero and then clamps: 10% of 800 by 600 is 60,
// and 0% becomes 1 where the minimum is 1.
long ResolveLength(const SParam& param, double percent, const CPicture& picture) {
    const double shorter = std::min(picture.GetWidth(), picture.GetHeight());
    const double pixels = std::round(percent * shorter / 100);
    return static_cast<long>(std::clamp(pixels, param.min, param.max));
}

std::optional<ParamValue> ParseParamValue(const SParam& param, const std::string& text, std::string& error) {
    const std::string option = "--" + param.name;
    switch (param.kind) {
    case ParamKind::Integer: {
        const std::optional<long> value = ParseWhole(text);
        // Both ends of the range are allowed.
        if (value && static_cast<double>(*value) >= param.min && static_cast<double>(*value) <= param.max)
            return *value;
        error = option + " takes a whole number from " + FormatParamValue(param, static_cast<long>(param.min)) +
                " to " + FormatParamValue(param, static_cast<long>(param.max)) + ", not '" + text + "'";
        return std::nullopt;
    }
    case ParamKind::Real: {
        const std::optional<double> value = ParseDecimal(text);
        if (value && static_cast<double>(*value) >= param.min && static_cast<double>(*value) <= param.max)
            return *value;
        error = option + " takes a number from " + ShortestDecimal(param.min) + " to " + ShortestDecimal(param.max) +
                ", not '" + text + "'";
        return std::nullopt;
    }
    case ParamKind::Flag:
        error = option + " takes no value (use --" + param.name + " or --no-" + param.name + ")";
        return std::nullopt;
    case ParamKind::Colour:
        if (const std::optional<COLORREF> colour = ParseColour(text)) return *colour;
        error = option + " takes a colour as #RRGGBB, not '" + text + "'";
        return std::nullopt;
    case ParamKind::Text: return text;
    case ParamKind::Picture: {
        std::error_code ec;
        // The value is the path that was found, not the text as typed. With the error_code a
        // failing file system check counts as no file instead of throwing.
        const std::string found = FindPictureFile(text);
        if (std::filesystem::is_regular_file(found, ec)) return std::optional<std::string>(found);
        error = option + ": no picture file '" + text + "'";
        return std::nullopt;
    }
    case ParamKind::Choice:
        for (const SChoice& choice : param.choices)
            if (text == choice.name) return choice.value;
        error = option + " takes one of " + ChoiceNames(param) + ", not '" + text + "'";
        return std::nullopt;
    }
    return std::nullopt;
}

std::string FormatParamValue(const SParam& param, const ParamValue& value) {
    if (const long* number = std::get_if<long>(&value)) {
        // Only choice parameters have choices, so other integers fall through to plain digits, as
        // does a number that matches no choice.
        for (const SChoice& choice : param.choices)
            if (choice.value == *number) return choice.name;
        return std::to_string(*number);
    }
    if (const double* number = std::get_if<double>(&value)) return ShortestDecimal(*number);
    if (const bool* on = std::get_if<bool>(&value)) return *on ? "on" : "off";
    if (const COLORREF* colour = std::get_if<COLORREF>(&value)) {
        // Seven characters and the closing zero.
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(*colour), GetGValue(*colour), GetBValue(*colour));
        return text;
    }
    if (const std::string* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
    // The other types have been ruled out by now, so this get cannot throw.
    const auto& path = std::get<std::optional<std::string>>(value);
    return path ? *path : "none";
}

std::string DescribeKind(const SParam& param) {
    switch (param.kind) {
    case ParamKind::Integer:
        return "integer " + FormatParamValue(param, static_cast<long>(param.min)) + ".." +
               FormatParamValue(param, static_cast<long>(param.max));
    case ParamKind::Real: return "number " + ShortestDecimal(param.min) + ".." + ShortestDecimal(param.max);
    case ParamKind::Flag: return "flag";
    case ParamKind::Colour: return "#RRGGBB";
    case ParamKind::Text: return "text";
    case ParamKind::Picture: return "picture file";
    case ParamKind::Choice: return ChoiceNames(param);
    }
    return {};
}

ParamValue ResolveDefault(const SParam& param, const CSettings& settings, const CPicture& picture) {
    return Coerce(param.kind, param.fallback.value(settings, picture));
}

// A parameter without a preferred function is not preferred. The result is read as a flag whatever
// the parameter's own kind, so the function has to yield a long or a bool.
bool IsPreferred(const SParam& param, const CSettings& settings, const CPicture& picture) {
    return param.preferred.value && std::get<bool>(Coerce(ParamKind::Flag, param.preferred.value(settings, picture)));
}

CArguments::CArguments(const std::vector<SParam>& params, const std::map<std::string, ParamValue>& given,
                       const CSettings& settings, const CPicture& picture)
    : m_given(given) {
    for (const SParam& param : params) {
        const auto found = given.find(param.name);
        // A given value is taken as it is, without Coerce, so it must already have the type of its
        // kind. Defaults are worked out only for parameters that were not given, and given names
        // that are not declared do not get into m_values.
        m_values.emplace(param.name, found != given.end() ? found->second : ResolveDefault(param, settings, picture));
    }
}

// Throws std::out_of_range for an undeclared name. The reference is valid as long as this object.
const ParamValue& CArguments::Value(const std::string& name) const {
    // Operations read only the parameters they declare; anything else is a fault in the declaration.
    return m_values.at(name);
}
