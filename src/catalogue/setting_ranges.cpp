/*
 * Checks the settings record against the ranges of the tool parameters and save options, and loads
 * it so that values outside them give way to defaults. LoadSettings reads the record, asks
 * SettingsOutOfRange for the offending keys, removes them from the profile in memory and reads the
 * record again. The profile is not saved here, so the file keeps its values.
 */
#include "catalogue/setting_ranges.h"

#include <algorithm>
#include <optional>
#include <set>

#include "catalogue/save_options.h"
#include "catalogue/tools.h"
#include "effects/effect.h"
#include "kit/picture.h"

namespace {

// Both bounds are allowed values. The value must hold the type that belongs to the kind, long for
// Integer and Choice and double for Real, or std::get throws. A Real that is not a number fails
// the comparisons and is refused.
bool Allowed(const SParam& param, const ParamValue& value) {
    switch (param.kind) {
    case ParamKind::Integer: {
        const auto number = static_cast<double>(std::get<long>(value));
        return number >= param.min && number <= param.max;
    }
    case ParamKind::Real: {
        const double number = std::get<double>(value);
        return number >= param.min && number <= param.max;
    }
    case ParamKind::Choice:
        return std::any_of(param.choices.begin(), param.choices.end(),
                           [&value](const SChoice& choice) { return choice.value == std::get<long>(value); });
    default: return true;
    }
}

bool Within(int value, const SRange& range) { return value >= range.minimum && value <= range.maximum; }

}  // namespace

std::vector<std::string> SettingsOutOfRange(const CSettings& settings) {
    // A set, because several parameters may take their defaults from the same setting, which is to
    // be named once.
    std::set<std::string> outside;
    // ResolveDefault takes a picture, and none is at hand while settings are checked, so it gets
    // an empty one.
    const CPicture none;
    for (const STool& tool : AllTools())
        for (const SParam& param : tool.params)
            if (param.fallback.setting && !Allowed(param, ResolveDefault(param, settings, none)))
                outside.insert(param.fallback.setting);
    // These three are compared with the shared ranges directly, whether or not a tool parameter
    // uses them.
    if (!Within(settings.m_jpeg_quality, kJpegQualityRange)) outside.insert(SettingKeyOf(&CSettings::m_jpeg_quality));
    if (!Within(settings.m_save_bytes, kSaveKbRange)) outside.insert(SettingKeyOf(&CSettings::m_save_bytes));
    if (!Within(settings.m_decode_memory_percent, kDecodeMemoryPercentRange))
        outside.insert(SettingKeyOf(&CSettings::m_decode_memory_percent));
    // In the record's order, which is the file's for a file the program wrote.
    CProfile order;
    // The set is sorted by text, so the record is written to a scratch profile just to get its
    // keys in order.
    settings.Write(order);
    std::vector<std::string> keys;
    for (const std::string& key : order.Keys(kSettingsSection))
        if (outside.count(key)) keys.push_back(key);
    return keys;
}

std::string LoadSettings(CSettings& settings, const std::string& profilePath, const std::string& programFolder,
                         CProfile::LoadResult* result) {
    CProfile profile;
    const CProfile::LoadResult read = profile.Load(profilePath);
    // Set before the early return below, so the caller learns of an unreadable file too.
    if (result) *result = read;
    // Stored names of collection pictures are resolved once, so that every dialog shows the file found.
    const auto readSettings = [&] {
        settings.Read(profile, programFolder);
        settings.ResolvePictureFiles(FindPictureFile);
    };
    readSettings();
    if (read == CProfile::LoadResult::Unreadable) return "The settings file " + profilePath + " cannot be read";
    // Values out of range are left out, so that their defaults take their place.
    std::optional<CProfile::SBadLine> first = profile.FirstBadLine();
    bool outOfRange = false;
    for (const std::string& key : SettingsOutOfRange(settings)) {
        const int line = profile.LineOf(kSettingsSection, key);
        if (!first || line < first->number) {
            first = CProfile::SBadLine{line, key + "=" + profile.Get(kSettingsSection, key).value_or("")};
            outOfRange = true;
        }
        // Must follow LineOf and Get, which need the entry to be there still.
        profile.Remove(kSettingsSection, key);
    }
    if (!first) return {};
    // Removing keys changed only the profile; this second pass puts the defaults into settings.
    readSettings();
    std::string warning = "The settings file " + profilePath +
                          (outOfRange ? " has a value out of range" : " is damaged") + " at line " +
                          std::to_string(first->number) + ": " + first->text + "\n" +
                          (outOfRange ? "Its default is used." : "The other settings were read.");
    // Said even when the line named above is a value out of range, since the file is damaged all
    // the same.
    if (read == CProfile::LoadResult::Damaged)
        warning += " The file as it is will be kept as " + profilePath + ".damaged when the settings are saved.";
    return warning;
}
