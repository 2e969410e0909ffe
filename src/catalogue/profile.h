#pragma once
// A plain INI file: [section] headers and key=value lines, kept in the order they were met.
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CProfile {
public:
    enum class LoadResult { Read, Missing, Unreadable, Damaged };

    // The first line that could not be used.
    struct SBadLine {
        int number = 0;    // counted from 1
        std::string text;  // its start, control characters escaped, for a message
    };

    // Replaces the contents with the file's. A damaged file keeps every good line and says which line
    // was the first bad one; Missing and Unreadable leave the profile empty.
    LoadResult Load(const std::string& path);
    // Parses INI text; false when a line is not INI text, whose good lines are kept all the same.
    bool Parse(const std::string& text);
    // Set by Load and Parse when a line was bad.
    const std::optional<SBadLine>& FirstBadLine() const { return m_first_bad; }
    // The line a key was read from, 0 for a key that was not read.
    int LineOf(const std::string& section, const std::string& key) const;
    std::string Format() const;
    // Writes a temporary file beside path and renames it into place. A damaged file found there is
    // first kept as PATH.damaged (or PATH.damaged-N, the first name free). Empty text on success.
    std::string Save(const std::string& path) const;

    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    // The section's keys in file order; none when it is missing.
    std::vector<std::string> Keys(const std::string& section) const;
    // A value is one line: line breaks in it become blanks.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void Remove(const std::string& section, const std::string& key);
    // A missing or non-integer value gives the default; integers are decimal text.
    int GetInt(const std::string& section, const std::string& key, int fallback) const;
    void SetInt(const std::string& section, const std::string& key, int value);

private:
    struct SEntry {
        std::string key;
        std::string value;
        int line = 0;
    };
    struct SSection {
        std::string name;
        std::vector<SEntry> entries;
    };
    class CLineReader;

    SSection* FindSection(const std::string& name);
    const SSection* FindSection(const std::string& name) const;
    void Clear();
    // One line of the file; false when it is not INI text.
    bool TakeLine(const std::string& line, int number, SSection*& current);
    void NoteBadLine(int number, const std::string& line);

    std::vector<SSection> m_sections;
    std::optional<SBadLine> m_first_bad;
};
