#pragma once
// A plain INI file: [section] headers and key=value lines, kept in the order they were met.
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CProfile {
public:
    enum class LoadResult { Read, Missing, Unreadable, Damaged };

    // Replaces the contents with the file's. Anything but Read leaves the profile empty.
    LoadResult Load(const std::string& path);
    // Parses INI text; false (and an empty profile) when it is not INI text.
    bool Parse(const std::string& text);
    std::string Format() const;
    // Writes a temporary file beside path and renames it into place. Empty text on success.
    std::string Save(const std::string& path) const;

    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    // The section's keys in file order; none when it is missing.
    std::vector<std::string> Keys(const std::string& section) const;
    // A value is one line: line breaks in it become blanks.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // A missing or non-integer value gives the default; integers are decimal text.
    int GetInt(const std::string& section, const std::string& key, int fallback) const;
    void SetInt(const std::string& section, const std::string& key, int value);

private:
    struct SSection {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    SSection* FindSection(const std::string& name);
    const SSection* FindSection(const std::string& name) const;

    std::vector<SSection> m_sections;
};
