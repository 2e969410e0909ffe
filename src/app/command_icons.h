#pragma once
// The command icons: the images of toolbar 128 and those toolbar 149 lends to menu items, one table.
// Each comes from the desktop's icon theme where a name fits and the theme has it at 16 pixels, and
// from the program's own drawing otherwise, so no command in the table ever shows an empty icon.
#include <QIcon>
#include <vector>

class CCommandTable;

struct SCommandIcon {
    int id;
    const char* themeName;  // nullptr where no theme name fits the command
    const char* ownIcon;    // the program's own drawing under :/command-icons/
};

const std::vector<SCommandIcon>& CommandIcons();
// The command's icon; null when the command has none.
QIcon CommandIcon(int id);
// Gives every registered command of the table its icon, for the toolbar and the menus alike.
void ApplyCommandIcons(CCommandTable& commands);
