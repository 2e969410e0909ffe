#include "catalogue/profile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/kit_file.h"

namespace {

// A settings file is small; anything far larger is not ours.
constexpr std::uintmax_t kMaxProfileBytes = 4u << 20;

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

CProfile::LoadResult CProfile::Load(const std::string& path) {
    namespace fs = std::filesystem;
    m_sections.clear();
    std::error_code ec;
    if (!fs::exists(path, ec)) return LoadResult::Missing;
    const auto size = fs::file_size(path, ec);
    if (ec || !fs::is_regular_file(path, ec)) return LoadResult::Unreadable;
    if (size > kMaxProfileBytes) return LoadResult::Damaged;
    std::ifstream file(path, std::ios::binary);
    if (!file) return LoadResult::Unreadable;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return LoadResult::Unreadable;
    return Parse(text.str()) ? LoadResult::Read : LoadResult::Damaged;
}

bool CProfile::Parse(const std::string& text) {
    m_sections.clear();
    if (text.find('\0') != std::string::npos) return false;
    std::istringstream lines(text);
    std::string line;
    SSection* current = nullptr;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
        if (trimmed.front() == '[') {
            if (trimmed.back() != ']' || trimmed.size() < 3) {
                m_sections.clear();
                return false;
            }
            const std::string name = trimmed.substr(1, trimmed.size() - 2);
            current = FindSection(name);
            if (!current) current = &m_sections.emplace_back(SSection{name, {}});
            continue;
        }
        const auto equals = line.find('=');
        const std::string key = equals == std::string::npos ? std::string() : Trim(line.substr(0, equals));
        if (!current || key.empty()) {
            m_sections.clear();
            return false;
        }
        // Values are kept as they are, blanks included.
        Set(current->name, key, line.substr(equals + 1));
    }
    return true;
}

std::string CProfile::Format() const {
    std::string text;
    for (const SSection& section : m_sections) {
        if (!text.empty()) text += '\n';
        text += '[' + section.name + "]\n";
        for (const auto& [key, value] : section.entries) text += key + '=' + value + '\n';
    }
    return text;
}

std::string CProfile::Save(const std::string& path) const {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string text = Format();
    std::string error;
    if (WriteFileAtomically(
            path, [&text](CKitFile& file) { return file.WriteAll(text.data(), text.size()); }, error))
        return {};
    return error.empty() ? "Cannot write " + path + ": " + std::strerror(errno) : error;
}

std::optional<std::string> CProfile::Get(const std::string& section, const std::string& key) const {
    if (const SSection* found = FindSection(section))
        for (const auto& [name, value] : found->entries)
            if (name == key) return value;
    return std::nullopt;
}

void CProfile::Set(const std::string& section, const std::string& key, const std::string& value) {
    SSection* found = FindSection(section);
    if (!found) found = &m_sections.emplace_back(SSection{section, {}});
    for (auto& [name, stored] : found->entries)
        if (name == key) {
            stored = OneLine(value);
            return;
        }
    found->entries.emplace_back(key, OneLine(value));
}

int CProfile::GetInt(const std::string& section, const std::string& key, int fallback) const {
    const auto text = Get(section, key);
    if (!text) return fallback;
    const std::string digits = Trim(*text);
    int value = 0;
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last ? value : fallback;
}

void CProfile::SetInt(const std::string& section, const std::string& key, int value) {
    Set(section, key, std::to_string(value));
}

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

std::vector<std::string> CProfile::Keys(const std::string& section) const {
    std::vector<std::string> keys;
    if (const SSection* found = FindSection(section))
        for (const auto& entry : found->entries) keys.push_back(entry.first);
    return keys;
}
