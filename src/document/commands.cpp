#include "document/commands.h"

#include "document/document.h"
#include "document/text_format.h"

namespace {

constexpr const char* kUndoText = "Undo (%d)\tCtrl+Z";

bool RuleHolds(const CDemoDoc& doc, CommandRule rule) {
    const CPicture* picture = doc.GetPicture();
    const bool idle = picture && !doc.IsBusy();
    switch (rule) {
    case CommandRule::Always: return true;
    case CommandRule::Picture: return picture != nullptr;
    case CommandRule::PictureIdle: return idle;
    case CommandRule::Save: return picture && doc.History().Level() > 0 && !doc.IsSaved();
    case CommandRule::Undo: return idle && doc.History().CanUndo();
    case CommandRule::Redo: return idle && doc.History().CanRedo();
    case CommandRule::Selection: return idle && picture->SelectionIsValid();
    case CommandRule::AlphaChannel: return idle && picture->AlphaIsValid();
    case CommandRule::AlphaPalette: return idle && picture->AlphaPaletteIsValid();
    case CommandRule::AlphaOrPalette: return idle && (picture->AlphaIsValid() || picture->AlphaPaletteIsValid());
    case CommandRule::TransparentColour: return idle && picture->GetTransIndex() >= 0;
    case CommandRule::PaletteColours: return idle && picture->GetNumColors() > 0;
    }
    return false;
}

}  // namespace

const std::vector<CCommandInfo>& DocumentCommands() {
    using R = CommandRule;
    static const std::vector<CCommandInfo> commands = {
        {ID_FILE_SAVE, "&Save\tCtrl+S", R::Save},
        {ID_FILE_SAVE_AS, "Save &As...", R::PictureIdle},
        {ID_EDIT_UNDO, "&Undo\tCtrl+Z", R::Undo},
        {ID_EDIT_REDO, "Redo\tCtrl+Y", R::Redo},
        {ID_EDIT_COPY, "&Copy\tCtrl+C", R::PictureIdle},
        {ID_DUPLICATE, "Duplicate", R::Always},
        {ID_VIEW_STRETCH, "Str&etch mode", R::Always},

        {ID_MIRROR, "Mirror", R::PictureIdle},
        {ID_FLIP, "Flip", R::PictureIdle},
        {ID_NEGATIVE, "Negative", R::PictureIdle},
        {ID_GRAY_SCALE, "Gray Scale", R::PictureIdle},
        {ID_ROTATE_LEFT, "Rotate Left", R::PictureIdle},
        {ID_ROTATE_RIGHT, "Rotate Right", R::PictureIdle},
        {ID_ROTATE, "Rotate...", R::PictureIdle},
        {ID_RESIZE, "Resize image...", R::PictureIdle},
        {ID_DECREASE_BPP, "Decrease Bpp...", R::PictureIdle},
        {ID_INCREASE_BPP, "Increase Bpp...", R::PictureIdle},
        {ID_DITHER, "Dither...", R::PictureIdle},
        {ID_THRESHOLD, "Threshold...", R::PictureIdle},
        {ID_COLORIZE, "Colorize...", R::PictureIdle},
        {ID_LIGHTEN, "Lighten", R::PictureIdle},
        {ID_DARKEN, "Darken", R::PictureIdle},
        {ID_CONTRAST, "Contrast", R::PictureIdle},
        {ID_GAMMA, "Gamma...", R::PictureIdle},
        {ID_ADD_NOISE, "Add Noise", R::PictureIdle},
        {ID_MEDIAN, "Median", R::PictureIdle},
        {ID_ERODE, "Erode", R::PictureIdle},
        {ID_DILATE, "Dilate", R::PictureIdle},
        {ID_CONTOUR, "Contour", R::PictureIdle},
        {ID_BLUR, "Blur", R::PictureIdle},
        {ID_SOFTEN, "Soften", R::PictureIdle},
        {ID_GAUSSIAN_3X3, "Gaussian 3x3", R::PictureIdle},
        {ID_GAUSSIAN_5X5, "Gaussian 5x5", R::PictureIdle},
        {ID_SHARPEN, "Sharpen", R::PictureIdle},
        {ID_EDGE, "Edge", R::PictureIdle},
        {ID_EMBOSS, "Emboss", R::PictureIdle},
        {ID_HISTOGRAM_STRETCH, "Stretch", R::PictureIdle},
        {ID_HISTOGRAM_EQUALIZE, "Equalize", R::PictureIdle},
        {ID_HISTOGRAM_NORMALIZE, "Normalize", R::PictureIdle},
        {ID_HISTOGRAM_LOG, "Log", R::PictureIdle},
        {ID_HISTOGRAM_ROOT, "Root", R::PictureIdle},
        {ID_REPAIR, "Repair...", R::PictureIdle},

        {ID_SPLIT_RGB, "Split to RGB", R::PictureIdle},
        {ID_SPLIT_YUV, "Split to YUV", R::PictureIdle},
        {ID_SPLIT_HSL, "Split to HSL", R::PictureIdle},
        {ID_SPLIT_YIQ, "Split to YIQ", R::PictureIdle},
        {ID_SPLIT_XYZ, "Split to XYZ", R::PictureIdle},
        {ID_SPLIT_CMYK, "Split to CMYK", R::PictureIdle},
        {ID_COMBINE, "Combine ...", R::PictureIdle},
        {ID_FFT, "FFT...", R::PictureIdle},
        {ID_PSEUDO_COLORS, "Pseudo Colors", R::PictureIdle},
        {ID_PALETTE, "Palette", R::PaletteColours},
        {ID_CROP, "Crop", R::Selection},
        {ID_REMOVE_TRANSPARENCY, "Remove Transparency", R::TransparentColour},
        {ID_ALPHA_OPACITY, "Opacity...", R::PictureIdle},
        {ID_ALPHA_REMOVE, "Remove", R::AlphaChannel},
        {ID_ALPHA_INVERT, "Invert", R::AlphaChannel},
        {ID_ALPHA_SPLIT, "Split", R::AlphaChannel},
        {ID_ALPHA_STRIP, "Strip", R::AlphaOrPalette},
        {ID_ALPHA_PALETTE_TOGGLE, "Toggle Alpha Palette ", R::AlphaPalette},
        {ID_ALPHA_FROM_LIGHTNESS, "Create from lightness", R::PictureIdle},

        {ID_DROP_SHADOW, "Drop Shadow...", R::Always},
        {ID_SOLID_FRAME, "Solid Frame...", R::Always},
        {ID_3D_FRAMES, "3D Frames...", R::Always},
        {ID_INDENTED_BOX, "Indented Box...", R::Always},
        {ID_BLEND_EDGES, "Blend Edges...", R::Always},
        {ID_IMAGE_MASK, "Image Mask...", R::Always},
        {ID_PICTURE_FRAME, "&Picture Frame...", R::Always},
        {ID_TEXT_FRAME, "&Text...", R::Always},
        {ID_BACKGROUND_TEXTURE, "Background &Texture...", R::Always},
        {ID_MIRROR_IMAGE, "&Mirror Image...", R::Always},
        {ID_SPLIT_IMAGE, "Spilt Image...", R::Always},
        {ID_ROTATED_COPIES, "Rotate Image...", R::Always},
        {ID_CHANGE_COLOUR, "Change A Colour...(Click on the image)", R::Always},
        {ID_OVAL, "&Oval", R::Always},
        {ID_CIRCLE, "&Circle", R::Always},
        {ID_SQUARE, "&Square", R::Always},
        {ID_TRIANGLE, "Triangle", R::Always},
        {ID_ELLIPSE_TRANSFORM, "&Ellipse transform", R::Picture},
        {ID_RANDOM_EFFECT, "Random Effect\tCtrl+R", R::Always},
        {ID_CREATE_THUMBNAIL, "Create &Thumbnail", R::Always},
        {ID_SAVE_ICON, "Save as an Icon", R::Always},
    };
    return commands;
}

const CCommandInfo* FindCommand(int id) {
    for (const CCommandInfo& command : DocumentCommands())
        if (command.id == id) return &command;
    return nullptr;
}

CCommandState EvaluateCommand(CDemoDoc& doc, int id) {
    CCommandState state;
    const CCommandInfo* command = FindCommand(id);
    if (!command) return state;
    state.enabled = RuleHolds(doc, command->rule);
    state.text = command->text;
    switch (id) {
    case ID_FILE_SAVE: doc.SetModifiedFlag(state.enabled); break;
    case ID_EDIT_UNDO: state.text = FormatText(kUndoText, doc.History().Level()); break;
    case ID_VIEW_STRETCH: state.checked = doc.GetStretch(); break;
    default: break;
    }
    return state;
}
