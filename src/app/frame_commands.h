#pragma once
// The main frame's own commands: their ids.

enum FrameCommandId : int {
    ID_CLOSE_ALL = 32791,
    ID_MENU_STYLE_DEFAULT = 32846,
    ID_MENU_STYLE_XP = 32847,
    ID_FULL_SCREEN = 32872,
    ID_VIEW_HISTOGRAM = 32876,
    ID_FILE_CLOSE = 57602,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE = 57651,
};
