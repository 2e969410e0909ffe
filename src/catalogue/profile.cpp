/*
 * Holds settings text as sections of key=value entries in memory, and reads and writes it. Load
 * and Parse clear the old contents, then feed bytes to CLineReader, which hands lines to TakeLine;
 * refused lines are skipped, and the first of them is remembered and decides the result. Save
 * writes what Format builds, after KeepDamaged has copied aside a damaged file at that path.
 * Comments and blank lines are not stored, so saving drops them.
 */
#include "catalogue/profile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kit/kit_file.h"

namespace {

// A settings line is a path or a short text; a longer one is not ours, and is not kept in memory.
constexpr size_t kMaxLineBytes = 64u << 10;
// A settings file is small; what is beyond this is left out as damage.
constexpr size_t kMaxProfileBytes = 4u << 20;
// Shown of a bad line in a message.
constexpr size_t kShownBytes = 60;

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A line break inside a value would be read back as a separate line, so each one becomes a blank.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string Shown(const std::string& line) {
    std::string shown;
    for (char c : line.substr(0, kShownBytes)) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test below 0x20;
        // as unsigned they are shown unchanged. A tab becomes \x09.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return line.size() > kShownBytes ? shown + "..." : shown;
}

}  // namespace

// Cuts bytes into lines as they come, keeping at most kMaxLineBytes of a line.
class CProfile::CLineReader {
public:
    explicit CLineReader(CProfile& profile) : m_profile(profile) {}

    void Feed(const char* data, size_t size) {
        while (size > 0) {
            const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
            const size_t length = end ? static_cast<size_t>(end - data) : size;
            // What still fits of a line that may have begun in an earlier call. With 65530 bytes
            // held and 10 more coming, room is 6: six are appended and the line is marked
            // overlong, while the rest is skipped up to the line's end.
            const size_t room = kMaxLineBytes - std::min(kMaxLineBytes, m_line.size());
            m_line.append(data, std::min(length, room));
            m_overlong = m_overlong || length > room;
            // The unfinished line stays in m_line until the next Feed or Finish.
            if (!end) return;
            EndLine();
            data = end + 1;
            size -= length + 1;
        }
    }

    // Ends a last line that has no newline; it must be called once after the last Feed, or that
    // line is lost.
    void Finish() {
        if (!m_line.empty() || m_overlong) EndLine();
    }

private:
    void EndLine() {
        // Counts the kept bytes of every line, comments included but newlines not. Once the total
        // passes kMaxProfileBytes, this line and all later ones are refused without being parsed.
        m_kept += m_line.size();
        if (m_overlong || m_kept > kMaxProfileBytes || !m_profile.TakeLine(m_line, m_number, m_current))
            m_profile.NoteBadLine(m_number, m_line);
        m_line.clear();
        m_overlong = false;
        ++m_number;
    }

    CProfile& m_profile;
    // Points into the profile's sections. While reading, only a header line adds a section, and
    // TakeLine then replaces this pointer.
    SSection* m_current = nullptr;
    std::string m_line;
    bool m_overlong = false;
    int m_number = 1;
    size_t m_kept = 0;
};

void CProfile::Clear() {
    m_sections.clear();
    m_first_bad.reset();
}

void CProfile::NoteBadLine(int number, const std::string& line) {
    if (!m_first_bad) m_first_bad = SBadLine{number, Shown(line)};
}

CProfile::LoadResult CProfile::Load(const std::string& path) {
    namespace fs = std::filesystem;
    Clear();
    std::error_code ec;
    if (!fs::exists(path, ec)) return LoadResult::Missing;
    CDiskFile file;
    std::string error;
    if (!OpenForReading(path, file, error)) return LoadResult::Unreadable;
    CLineReader reader(*this);
    std::vector<char> buffer(64u << 10);
    while (const size_t got = file.Read(buffer.data(), buffer.size())) reader.Feed(buffer.data(), got);
    // Read returns 0 both at the end and on failure, so the error has to be asked for. The part
    // already read is dropped, so that half a file does not pass for the whole settings.
    if (file.Error() != 0) {
        Clear();
        return LoadResult::Unreadable;
    }
    reader.Finish();
    return m_first_bad ? LoadResult::Damaged : LoadResult::Read;
}

bool CProfile::Parse(const std::string& text) {
    Clear();
    CLineReader reader(*this);
    reader.Feed(text.data(), text.size());
    reader.Finish();
    return !m_first_bad;
}

// Takes one line into the profile and returns false when it is malformed. The current section is
// passed by reference because a header changes it for the lines that follow.
bool CProfile::TakeLine(const std::string& line, int number, SSection*& current) {
    if (line.find('\0') != std::string::npos) return false;
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return true;
    if (trimmed.front() == '[') {
        // The keys after a bad header belong to no section that can be told.
        current = nullptr;
        // The shortest header accepted is one character between brackets; "[]" is refused.
        if (trimmed.back() != ']' || trimmed.size() < 3) return false;
        const std::string name = trimmed.substr(1, trimmed.size() - 2);
        // A section named twice is continued, so its entries merge under the first header.
        current = FindSection(name);
        if (!current) current = &m_sections.emplace_back(SSection{name, {}});
        return true;
    }
    // The untrimmed line is split at its first '=', so a value may hold further ones: " name = a=b
    // " gives the key "name" and the value " a=b ".
    const auto equals = line.find('=');
    const std::string key = equals == std::string::npos ? std::string() : Trim(line.substr(0, equals));
    if (!current || key.empty()) return false;
    // Values are kept as they are, blanks included (but for the line's end).
    std::string value = line.substr(equals + 1);
    if (!value.empty() && value.back() == '\r') value.pop_back();
    Set(current->name, key, value);
    // Set does not touch the line number, so it is recorded here. A repeated key keeps its place
    // but takes the last value and the last line number.
    for (SEntry& entry : current->entries)
        if (entry.key == key) entry.line = number;
    return true;
}

int CProfile::LineOf(const std::string& section, const std::string& key) const {
    if (const SSection* found = FindSection(section))
        for (const SEntry& entry : found->entries)
            if (entry.key == key) return entry.line;
    return 0;
}

std::string CProfile::Format() const {
    std::string text;
    for (const SSection& section : m_sections) {
        if (!text.empty()) text += '\n';
        text += '[' + section.name + "]\n";
        for (const SEntry& entry : section.entries) text += entry.key + '=' + entry.value + '\n';
    }
    return text;
}

namespace {

// Copies a damaged profile to the first free name PATH.damaged, PATH.damaged-2, ...; an error text
// when it could not, and nothing when the file is not damaged.
std::string KeepDamaged(const std::string& path) {
    namespace fs = std::filesystem;
    // A separate profile reads the file on disk, so the one being saved is not disturbed. Missing,
    // unreadable and well-formed files need no copy.
    CProfile probe;
    if (probe.Load(path) != CProfile::LoadResult::Damaged) return {};
    constexpr int kMaxCopies = 100;
    std::string copy;
    for (int n = 1; n <= kMaxCopies && copy.empty(); ++n) {
        const std::string name = path + ".damaged" + (n > 1 ? "-" + std::to_string(n) : "");
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (!fs::exists(fs::symlink_status(name, ec))) copy = name;
    }
    if (copy.empty())
        return "Cannot keep the damaged " + path + ": " + path + ".damaged-" + std::to_string(kMaxCopies) +
               " and the names before it are taken";
    CDiskFile original;
    std::string error;
    if (!OpenForReading(path, original, error)) return error;
    const bool kept = WriteFileAtomically(
        copy,
        [&original](CKitFile& file) {
            std::vector<char> buffer(64u << 10);
            while (const size_t got = original.Read(buffer.data(), buffer.size()))
                if (!file.WriteAll(buffer.data(), got)) return false;
            // A read error ends the loop just as the end of the file does; returning false here
            // reports the copy as failed.
            return original.Error() == 0;
        },
        error);
    if (kept) return {};
    return error.empty() ? "Cannot read " + path + ": " + std::strerror(original.Error()) : error;
}

}  // namespace

// Returns an empty string on success, else the error text.
std::string CProfile::Save(const std::string& path) const {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    // The result is not checked here; without the folder, the write below fails and reports it.
    fs::create_directories(folder, ec);
    // Must come before the write, which replaces the damaged file. If the copy fails, nothing is
    // written and the file stays as it was.
    if (std::string problem = KeepDamaged(path); !problem.empty()) return problem;
    const std::string text = Format();
    std::string error;
    if (WriteFileAtomically(
            path, [&text](CKitFile& file) { return file.WriteAll(text.data(), text.size()); }, error))
        return {};
    return error.empty() ? "Cannot write " + path + ": " + std::strerror(errno) : error;
}

std::optional<std::string> CProfile::Get(const std::string& section, const std::string& key) const {
    if (const SSection* found = FindSection(section))
        for (const SEntry& entry : found->entries)
            if (entry.key == key) return entry.value;
    return std::nullopt;
}

// Adds the section or key at the end when it is new; an existing entry keeps its position, and so
// its place in the saved file.
void CProfile::Set(const std::string& section, const std::string& key, const std::string& value) {
    SSection* found = FindSection(section);
    if (!found) found = &m_sections.emplace_back(SSection{section, {}});
    for (SEntry& entry : found->entries)
        if (entry.key == key) {
            entry.value = OneLine(value);
            return;
        }
    found->entries.push_back(SEntry{key, OneLine(value)});
}

// A section left without entries remains, and Format still writes its header.
void CProfile::Remove(const std::string& section, const std::string& key) {
    if (SSection* found = FindSection(section))
        std::erase_if(found->entries, [&key](const SEntry& entry) { return entry.key == key; });
}

int CProfile::GetInt(const std::string& section, const std::string& key, int fallback) const {
    const auto text = Get(section, key);
    if (!text) return fallback;
    const std::string digits = Trim(*text);
    int value = 0;
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    // from_chars accepts a minus sign but no plus, so a leading plus is skipped.
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be a number that fits an int: " 12 " gives 12, while "12px", an empty
    // value and 99999999999 give the fallback.
    return error == std::errc() && end == last && first != last ? value : fallback;
}

void CProfile::SetInt(const std::string& section, const std::string& key, int value) {
    Set(section, key, std::to_string(value));
}

// Names are compared exactly, case included. The pointer leads into m_sections, so it must not be
// used after Clear.
CProfile::SSection* CProfile::FindSection(const std::string& name) {
    for (SSection& section : m_sections)
        if (section.name == name) return &section;
    return nullptr;
}

const CProfile::SSection* CProfile::FindSection(const std::string& name) const {
    for (const SSection& section : m_sections)
        if (section.name == name) return &section;
    return nullptr;
}

// Copies of the keys in stored order; a missing section and an empty one both give an empty list.
std::vector<std::string> CProfile::Keys(const std::string& section) const {
    std::vector<std::string> keys;
    if (const SSection* found = FindSection(section))
        for (const SEntry& entry : found->entries) keys.push_back(entry.key);
    return keys;
}
