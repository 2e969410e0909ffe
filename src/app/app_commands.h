/*
 * Gives commands fixed numbers, by which other code such as CommandIcon() looks them up; each
 * number is written out, so adding an entry does not shift the others.
 */
#pragma once
// The application's own commands: their ids and menu texts.
#include <vector>

#include "platform/command_target.h"

enum AppCommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_PRINT_SETUP = 57606,
    ID_LOAD_BITMAP_RESOURCE = 32773,
    ID_LOAD_JPEG_RESOURCE = 32780,
    ID_LOAD_ICON_RESOURCE = 32781,
    ID_LOAD_GIF_RESOURCE = 32782,
    ID_LOAD_PNG_RESOURCE = 32783,
    ID_LOAD_TIF_RESOURCE = 32790,
    ID_SAVE_MULTIPAGE_TIFF = 32857,
    ID_SAVE_ANIMATED_GIF = 32861,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
};

const std::vector<SCommandText>& AppCommands();
