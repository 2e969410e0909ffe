#pragma once
// The parameters of the catalogue's tools: each is declared once (name, kind, range, default, the
// setting that remembers it, help), and parsing, validation, defaults, the help text and the
// write-back to the settings record all come from that declaration.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "catalogue/save_options.h"
#include "catalogue/settings.h"
#include "kit/kit_types.h"

class CPicture;

enum class ParamKind {
    Integer,  // a whole number within a range
    Real,     // a decimal number within a range
    Flag,     // --name or --no-name
    Colour,   // #RRGGBB
    Text,     // any text
    Picture,  // a picture file, or --no-name for none
    Choice,   // one of a few named values
};

// An option's value: Integer and Choice give long, Real double, Flag bool, Colour COLORREF,
// Text std::string, Picture an optional path (none when switched off).
using ParamValue = std::variant<long, double, bool, COLORREF, std::string, std::optional<std::string>>;

// Where a value comes from when the option is not given: a fixed value, the settings record, or
// the picture being worked on.
struct SParamDefault {
    std::function<ParamValue(const CSettings& settings, const CPicture& picture)> value;
    // For the help text; empty when the default depends on nothing but the settings.
    std::string description;
    // Writes a value back into the setting it came from; empty for defaults no setting holds.
    std::function<void(CSettings& settings, const ParamValue& value)> store;
    // The profile key of the one setting the default is, whose value the parameter's range bounds.
    const char* setting = nullptr;
    // A picture setting's file, which it keeps while the picture is switched off; empty for others.
    std::function<std::string(const CSettings& settings)> file = nullptr;
};

SParamDefault Fixed(ParamValue value);

inline ParamValue ToParamValue(int value) { return long{value}; }
inline ParamValue ToParamValue(COLORREF value) { return value; }
inline ParamValue ToParamValue(bool value) { return value; }
inline ParamValue ToParamValue(float value) { return double{value}; }
inline ParamValue ToParamValue(const std::string& value) { return value; }

// The reverse of ToParamValue, for a value of the kind the member's parameter takes (a flag stored in
// an int member as 0 or 1).
template <class Member>
Member FromParamValue(const ParamValue& value) {
    return std::visit(
        [](const auto& held) -> Member {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::optional<std::string>>) {
                if constexpr (std::is_same_v<Member, std::string>) return held.value_or("");
                else return Member{};
            } else if constexpr (std::is_convertible_v<Held, Member>) {
                return static_cast<Member>(held);
            } else {
                return Member{};
            }
        },
        value);
}

// A member of the settings record; an int member read as a flag counts as on when non-zero.
template <class Member>
SParamDefault FromSetting(Member CSettings::*member) {
    return {
        [member](const CSettings& settings, const CPicture&) { return ToParamValue(settings.*member); },
        {},
        [member](CSettings& settings, const ParamValue& value) { settings.*member = FromParamValue<Member>(value); },
        SettingKeyOf(member)};
}
// A picture file setting together with the setting that says whether it is used.
SParamDefault PictureSetting(int CSettings::*use, std::string CSettings::*path);
// A picture file setting that is always used.
SParamDefault PictureSetting(std::string CSettings::*path);
SParamDefault FromSettings(std::function<ParamValue(const CSettings&)> value);
SParamDefault FromPicture(std::string description, std::function<ParamValue(const CPicture&)> value);

struct SChoice {
    const char* name;
    long value;
};

struct SParam {
    std::string name;  // the option without its leading dashes
    ParamKind kind = ParamKind::Text;
    SParamDefault fallback;
    std::string help;
    double min = 0, max = 0;       // Integer and Real
    std::vector<SChoice> choices;  // Choice
    // The range a dialog's arrows step through, where it is narrower than what may be typed.
    std::optional<SRange> arrows;
    // For one of alternative parameters (resize's scale against the width and height): whether the
    // settings choose it when none of them is given. Empty for the others.
    SParamDefault preferred;
    // A length in pixels (a thickness, padding, gap, distance, text height or bar size), which may
    // also be given as a percentage of the picture's shorter side. Only integer parameters are.
    bool length = false;
    // The value names a file the tool writes; a recipe, which may come from anyone, may not give it.
    bool writes_file = false;
};

SParam Integer(std::string name, long min, long max, SParamDefault fallback, std::string help);
SParam Real(std::string name, double min, double max, SParamDefault fallback, std::string help);
SParam Flag(std::string name, SParamDefault fallback, std::string help);
SParam Colour(std::string name, SParamDefault fallback, std::string help);
SParam Text(std::string name, SParamDefault fallback, std::string help);
SParam Picture(std::string name, SParamDefault fallback, std::string help);
SParam Choice(std::string name, std::vector<SChoice> choices, SParamDefault fallback, std::string help);
// The parameter with a dialog's arrows stepping only from low to high.
SParam WithArrows(SParam param, int low, int high);
// The parameter, chosen by the settings among its alternatives as preferred says.
SParam Preferred(SParam param, SParamDefault preferred);
// The integer parameter as a length, which also takes a percentage of the picture's shorter side.
SParam Length(SParam param);
// The text parameter as the name of a file the tool writes.
SParam WritesFile(SParam param);

// What an Integer parameter accepts, and the range a dialog's arrows step through (its own where it
// has one, else what it accepts).
SRange IntegerRange(const SParam& param);
SRange ArrowRange(const SParam& param);
// The position of value among a Choice parameter's choices, -1 when it is none of them.
int ChoiceIndex(const SParam& param, long value);

// Reads an option's value from its text. Empty optional and an error text when it does not fit.
std::optional<ParamValue> ParseParamValue(const SParam& param, const std::string& text, std::string& error);
// Reads "2%" or "-1.5%" for a length. Empty optional and an error text when the text is a percentage
// the parameter does not take; not a percentage at all (no trailing %) gives an empty optional and no
// error.
std::optional<double> ParsePercentage(const SParam& param, const std::string& text, std::string& error);
// A length percentage in pixels of this picture: rounded to the nearest pixel, then held within the
// parameter's range.
long ResolveLength(const SParam& param, double percent, const CPicture& picture);
// The value written as an option would take it (a colour as #RRGGBB, a choice by its name).
std::string FormatParamValue(const SParam& param, const ParamValue& value);
// "integer 0..300", "#RRGGBB", "fade|random|jagged" and so on.
std::string DescribeKind(const SParam& param);

// The values one operation runs with: those given on the command line, the rest from the defaults.
class CArguments {
public:
    CArguments(const std::vector<SParam>& params, const std::map<std::string, ParamValue>& given,
               const CSettings& settings, const CPicture& picture);

    bool Given(const std::string& name) const { return m_given.count(name) != 0; }
    long Int(const std::string& name) const { return std::get<long>(Value(name)); }
    // An integer whose range fits 32 bits.
    int32_t Int32(const std::string& name) const { return static_cast<int32_t>(Int(name)); }
    double Number(const std::string& name) const { return std::get<double>(Value(name)); }
    bool IsOn(const std::string& name) const { return std::get<bool>(Value(name)); }
    COLORREF ColourOf(const std::string& name) const { return std::get<COLORREF>(Value(name)); }
    const std::string& TextOf(const std::string& name) const { return std::get<std::string>(Value(name)); }
    const std::optional<std::string>& PictureOf(const std::string& name) const {
        return std::get<std::optional<std::string>>(Value(name));
    }
    const ParamValue& ValueOf(const std::string& name) const { return Value(name); }

private:
    const ParamValue& Value(const std::string& name) const;

    std::map<std::string, ParamValue> m_values;
    std::map<std::string, ParamValue> m_given;
};

// A default taken from the settings or the picture, converted to the kind of its parameter (an int
// setting to a flag, a float setting to a real).
ParamValue ResolveDefault(const SParam& param, const CSettings& settings, const CPicture& picture);
// Whether the settings choose the parameter among its alternatives (false when it has none).
bool IsPreferred(const SParam& param, const CSettings& settings, const CPicture& picture);
