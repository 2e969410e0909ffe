#pragma once
// The File menu's list of the nine pictures opened or saved last, newest first, kept in the profile
// beside the settings.
#include <functional>
#include <string>
#include <vector>

#include "platform/command_target.h"

class CCommandTable;
class CProfile;

class CRecentFileList : public CCommandTarget {
public:
    static constexpr int kSize = 9;
    static constexpr int kFirstId = 57616;  // one command id per entry from here
    // Opens a file; false when it could not be read, which drops it from the list.
    using OpenFile = std::function<bool(const std::string& path)>;

    explicit CRecentFileList(OpenFile open);

    void Load(const CProfile& profile);
    void Store(CProfile& profile) const;
    // Puts the file first (as an absolute path), removing an older entry of it.
    void Add(const std::string& path);
    const std::vector<std::string>& Files() const { return m_files; }
    // The text of entry index (from 0) in the menu: "&1 ~/pictures/cat.jpg".
    std::string MenuText(int index) const;

    // The entries' commands; entries beyond the list are hidden, and an empty list shows a
    // disabled "Recent File".
    void AddCommands(CCommandTable& commands);
    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    void ShowEntries();

    OpenFile m_open;
    std::vector<std::string> m_files;
    CCommandTable* m_commands = nullptr;
};
