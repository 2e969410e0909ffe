#pragma once
// The commands of a picture document: ids, menu texts and the rule that says when each is enabled.
// The editor builds its menus and actions from this list, and the catalogue names its tools' commands here.
#include <vector>

enum CommandId : int {
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,

    ID_VIEW_STRETCH = 32771,
    ID_ELLIPSE_TRANSFORM = 32772,
    ID_MIRROR = 32774,
    ID_FLIP = 32775,
    ID_DUPLICATE = 32776,
    ID_NEGATIVE = 32777,
    ID_GRAY_SCALE = 32778,
    ID_ROTATE = 32779,
    ID_SET_TRANSPARENCY = 32792,
    ID_REMOVE_TRANSPARENCY = 32793,
    ID_RESIZE = 32794,
    ID_DECREASE_BPP = 32795,
    ID_INCREASE_BPP = 32796,
    ID_OPTIONS = 32797,
    ID_DITHER = 32798,
    ID_THRESHOLD = 32799,
    ID_SPLIT_RGB = 32800,
    ID_SPLIT_YUV = 32801,
    ID_SPLIT_HSL = 32802,
    ID_PSEUDO_COLORS = 32803,
    ID_COLORIZE = 32808,
    ID_LIGHTEN = 32809,
    ID_DARKEN = 32810,
    ID_CONTRAST = 32811,
    ID_EMBOSS = 32812,
    ID_BLUR = 32813,
    ID_SOFTEN = 32814,
    ID_SHARPEN = 32815,
    ID_EDGE = 32816,
    ID_ERODE = 32817,
    ID_DILATE = 32818,
    ID_CROP = 32848,
    ID_ALPHA_REMOVE = 32850,
    ID_ALPHA_OPACITY = 32851,
    ID_ALPHA_INVERT = 32852,
    ID_ALPHA_PALETTE_TOGGLE = 32853,
    ID_ALPHA_STRIP = 32854,
    ID_ROTATE_LEFT = 32855,
    ID_ROTATE_RIGHT = 32856,
    ID_GAMMA = 32863,
    ID_MEDIAN = 32864,
    ID_ADD_NOISE = 32865,
    ID_TOOL_MOVE = 32869,
    ID_TOOL_SELECT = 32871,
    ID_TOOL_ZOOM = 32874,
    ID_PALETTE = 32877,
    ID_COMBINE = 32879,
    ID_FFT = 32880,
    ID_SPLIT_YIQ = 32881,
    ID_SPLIT_XYZ = 32882,
    ID_REPAIR = 32883,
    ID_ALPHA_SPLIT = 32885,
    ID_TOOL_TEXT = 32886,
    ID_SPLIT_CMYK = 32887,
    ID_ALPHA_FROM_LIGHTNESS = 32888,
    ID_HISTOGRAM_STRETCH = 32889,
    ID_HISTOGRAM_EQUALIZE = 32890,
    ID_HISTOGRAM_NORMALIZE = 32891,
    ID_HISTOGRAM_LOG = 32894,
    ID_HISTOGRAM_ROOT = 32895,
    ID_GAUSSIAN_3X3 = 32896,
    ID_GAUSSIAN_5X5 = 32897,
    ID_CONTOUR = 32898,

    ID_DROP_SHADOW = 32899,
    ID_SOLID_FRAME = 32900,
    ID_OVAL = 32901,
    ID_IMAGE_MASK = 32902,
    ID_INDENTED_BOX = 32903,
    ID_BLEND_EDGES = 32904,
    ID_MIRROR_IMAGE = 32905,
    ID_3D_FRAMES = 32906,
    ID_TEXT_FRAME = 32907,
    ID_SPLIT_IMAGE = 32908,
    ID_ROTATED_COPIES = 32909,
    ID_BACKGROUND_TEXTURE = 32910,
    ID_CREATE_THUMBNAIL = 32911,
    ID_SAVE_ICON = 32916,
    ID_CHANGE_COLOUR = 32917,
    ID_RANDOM_EFFECT = 32919,
    ID_PICTURE_FRAME = 32922,
    ID_CIRCLE = 32925,
    ID_SQUARE = 32926,
    ID_TRIANGLE = 32927,

    ID_APPLY_RECIPE = 32960,
    ID_SAVE_STEPS_AS_RECIPE = 32961,
    ID_MANAGE_RECIPES = 32962,
};

// When a command may run.
enum class CommandRule {
    Always,             // whenever a picture document is active
    Picture,            // a picture is present
    PictureIdle,        // a picture is present and no operation runs
    Save,               // a change has been recorded and not saved since
    Undo,               // idle, with a step to undo
    Redo,               // idle, with a step to redo
    Selection,          // idle, and the picture has a selection
    AlphaChannel,       // idle, and the picture has an alpha channel
    AlphaPalette,       // idle, and the picture's palette carries valid alpha values
    AlphaOrPalette,     // idle, and either of the two above
    TransparentColour,  // idle, and the picture has a transparent colour
    PaletteColours,     // idle, and the picture has at least one palette colour
};

struct SCommandInfo {
    int id;
    const char* text;
    CommandRule rule;
};

// Every document command, in menu order.
const std::vector<SCommandInfo>& DocumentCommands();
const SCommandInfo* FindCommand(int id);
