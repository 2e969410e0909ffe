#include "document/command_dispatch.h"

#include <unistd.h>

#include "document/app_state.h"
#include "document/channel_commands.h"
#include "document/commands.h"
#include "document/document.h"
#include "document/effect_session.h"
#include "document/picture_commands.h"
#include "effects/random_effect.h"
#include "effects/shapes.h"

bool RunDocumentCommand(CDemoDoc& doc, int id) {
    if (!EvaluateCommand(doc, id).enabled) return false;
    switch (id) {
    case ID_MIRROR:
    case ID_FLIP:
    case ID_NEGATIVE:
    case ID_GRAY_SCALE:
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT:
    case ID_LIGHTEN:
    case ID_DARKEN:
    case ID_CONTRAST:
    case ID_ADD_NOISE:
    case ID_MEDIAN:
    case ID_ERODE:
    case ID_DILATE:
    case ID_CONTOUR:
    case ID_BLUR:
    case ID_SOFTEN:
    case ID_GAUSSIAN_3X3:
    case ID_GAUSSIAN_5X5:
    case ID_SHARPEN:
    case ID_EDGE:
    case ID_EMBOSS:
    case ID_HISTOGRAM_STRETCH:
    case ID_HISTOGRAM_EQUALIZE:
    case ID_HISTOGRAM_NORMALIZE:
    case ID_HISTOGRAM_LOG:
    case ID_HISTOGRAM_ROOT: return doc.StartOperation(id);

    case ID_FILE_SAVE: {
        // An untitled or read-only document is saved through the dialog, like Save As.
        const std::string& path = doc.GetPathName();
        return doc.DoSave(!path.empty() && access(path.c_str(), W_OK) == 0 ? path : std::string(), true);
    }
    case ID_FILE_SAVE_AS: return doc.DoSave(std::string(), true);
    case ID_EDIT_UNDO: doc.OnUndo(); return true;
    case ID_EDIT_REDO: doc.OnRedo(); return true;
    case ID_DUPLICATE: doc.OnDuplicate(); return true;
    case ID_VIEW_STRETCH: doc.OnStretchMode(); return true;
    case ID_TOOL_MOVE: doc.SetTool(CTool::Move); return true;
    case ID_TOOL_SELECT: doc.SetTool(CTool::Select); return true;
    case ID_TOOL_ZOOM: doc.SetTool(CTool::Zoom); return true;
    case ID_SET_TRANSPARENCY: doc.SetPendingPick(CPickKind::Transparency); return true;
    case ID_CREATE_THUMBNAIL: doc.OnCreateThumbnail(); return true;
    case ID_SAVE_ICON: return doc.DoSaveIcon();

    case ID_SPLIT_RGB:
    case ID_SPLIT_YUV:
    case ID_SPLIT_HSL:
    case ID_SPLIT_YIQ:
    case ID_SPLIT_XYZ:
    case ID_SPLIT_CMYK:
    case ID_ALPHA_SPLIT: SplitChannels(doc, id); return true;
    case ID_ALPHA_REMOVE: RemoveAlpha(doc); return true;
    case ID_ALPHA_INVERT: InvertAlpha(doc); return true;
    case ID_ALPHA_PALETTE_TOGGLE: ToggleAlphaPalette(doc); return true;
    case ID_ALPHA_STRIP: StripAlpha(doc); return true;
    case ID_ALPHA_FROM_LIGHTNESS: AlphaFromLightness(doc); return true;
    case ID_CROP: CropToSelection(doc); return true;
    case ID_PSEUDO_COLORS: PseudoColours(doc); return true;
    case ID_REMOVE_TRANSPARENCY: RemoveTransparency(doc); return true;

    case ID_OVAL:
    case ID_ELLIPSE_TRANSFORM: return RunDirectEffect(doc, OvalShape);
    case ID_CIRCLE: return RunDirectEffect(doc, CircleShape);
    case ID_SQUARE: return RunDirectEffect(doc, SquareShape);
    case ID_TRIANGLE: return RunDirectEffect(doc, TriangleShape);
    case ID_RANDOM_EFFECT: {
        const SRandomEffectSettings settings{doc.App().m_settings.m_program_folder};
        return RunDirectEffect(doc, [&settings](CPicture& picture, std::unique_ptr<CPicture>& output) {
            return RandomEffect(picture, output, settings);
        });
    }
    default: return false;
    }
}
