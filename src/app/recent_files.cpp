/*
 * Keeps a list of paths in m_files, newest first, and mirrors it in nine menu commands with
 * consecutive ids. Load, Add and a failed open change the list and then call ShowEntries to show
 * or hide the commands; their texts and enabled state are worked out later, in UpdateCommand. The
 * list may be loaded before or after AddCommands, since ShowEntries does nothing until there is a
 * table and AddCommands calls it again.
 */
#include "app/recent_files.h"

#include <QAction>
#include <QDir>
#include <algorithm>
#include <filesystem>

#include "catalogue/profile.h"
#include "platform/command_table.h"

namespace {
constexpr const char* kSection = "Recent File List";
constexpr const char* kEmptyText = "Recent File";
// Longer paths are shortened in the middle so the menu stays narrow.
constexpr int kMaxShownLength = 60;

// Keys count from one: index 0 is stored as "File1".
std::string EntryKey(int index) { return "File" + std::to_string(index + 1); }
}  // namespace

CRecentFileList::CRecentFileList(OpenFile open) : m_open(std::move(open)) {}

void CRecentFileList::Load(const CProfile& profile) {
    m_files.clear();
    // Blank keys are skipped, so gaps close up: with only File1 and File3 set, they become entries
    // 0 and 1.
    for (int index = 0; index < kSize; ++index)
        if (const auto path = profile.Get(kSection, EntryKey(index)); path && !path->empty()) m_files.push_back(*path);
    ShowEntries();
}

void CRecentFileList::Store(CProfile& profile) const {
    // Every key is written, so an entry dropped since the last start does not come back.
    for (int index = 0; index < kSize; ++index)
        profile.Set(kSection, EntryKey(index), index < int(m_files.size()) ? m_files[index] : std::string());
}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty()) return;
    std::error_code error;
    std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) absolute = path;
    // Erasing before inserting keeps paths unique, so reopening a listed file moves it to the
    // front without pushing out the oldest.
    std::erase(m_files, absolute);
    m_files.insert(m_files.begin(), absolute);
    if (m_files.size() > size_t(kSize)) m_files.resize(kSize);
    ShowEntries();
}

std::string CRecentFileList::MenuText(int index) const {
    QString shown = QDir::toNativeSeparators(QString::fromStdString(m_files.at(index)));
    const QString home = QDir::homePath();
    if (shown.startsWith(home + '/')) shown = '~' + shown.mid(home.size());
    if (shown.size() > kMaxShownLength) {
        // With a limit of 60, keep is 28: 28 characters, three dots and the last 29 make 60.
        const int keep = (kMaxShownLength - 3) / 2;
        shown = shown.left(keep) + "..." + shown.right(kMaxShownLength - 3 - keep);
    }
    // Ampersands are doubled after shortening, so the cut can't split a pair.
    shown.replace('&', QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown).toStdString();
}

void CRecentFileList::AddCommands(CCommandTable& commands) {
    m_commands = &commands;
    for (int index = 0; index < kSize; ++index) commands.Add(kFirstId + index, kEmptyText);
    ShowEntries();
}

void CRecentFileList::ShowEntries() {
    if (!m_commands) return;
    for (int index = 0; index < kSize; ++index)
        if (QAction* action = m_commands->Action(kFirstId + index))
            action->setVisible(index < int(m_files.size()) || index == 0);
}

bool CRecentFileList::UpdateCommand(int id, SCommandUi& ui) {
    const int index = id - kFirstId;
    if (index < 0 || index >= kSize) return false;
    ui.enabled = index < int(m_files.size());
    ui.text = QString::fromStdString(ui.enabled ? MenuText(index) : kEmptyText);
    return true;
}

void CRecentFileList::RunCommand(int id) {
    const int index = id - kFirstId;
    if (index < 0 || index >= int(m_files.size())) return;
    // A copy, because opening the file may reorder m_files and make the index or a reference
    // stale.
    const std::string path = m_files[index];
    if (!m_open(path)) {
        std::erase(m_files, path);
        ShowEntries();
    }
}
