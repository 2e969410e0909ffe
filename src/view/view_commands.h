#pragma once
// The ids of the view's own commands.

enum ViewCommandId : int {
    ID_VIEW_ZOOM_IN = 32786,
    ID_VIEW_ZOOM_OUT = 32787,
    ID_VIEW_ZOOM_NORMAL = 32788,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
};
