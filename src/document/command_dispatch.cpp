/*
 * Runs commands by their id and starts tools and recipes on a document's worker thread.
 * RunDocumentCommand first asks EvaluateCommand whether the command is enabled, then sends tools
 * without parameters to StartToolOperation and the rest through a switch. The two Start functions
 * pack what the work needs into a function object and give it to the document's StartOperation.
 * Steps are recorded on the document only after they have run without error.
 */
#include "document/command_dispatch.h"

#include <unistd.h>

#include "catalogue/tools.h"
#include "document/app_state.h"
#include "document/channel_commands.h"
#include "document/commands.h"
#include "document/document.h"
#include "document/effect_session.h"
#include "document/format_table.h"
#include "document/picture_commands.h"
#include "effects/random_effect.h"
#include "effects/shapes.h"

bool StartToolOperation(CPictureDocument& doc, const STool& tool, const std::map<std::string, ParamValue>& given) {
    const CPicture* picture = doc.GetPicture();
    if (!picture || doc.IsBusy()) return false;
    // The values are resolved now, against the picture as it is before the worker changes it.
    const CSettings& settings = doc.App().m_settings;
    // The values given, the resolved arguments and the settings are copied into the operation, so
    // later changes to the settings do not reach it. The document and the tool are held by
    // reference and must outlive it.
    return doc.StartOperation([&doc, &tool, given, args = CArguments(tool.params, given, settings, *picture), settings](
                                  CPicture& target, std::string& error) {
        SToolInput input{target, args, settings};
        if (!tool.run(input, error)) return false;
        // The step keeps the values as given, not the resolved ones, so defaults are not written
        // into it.
        doc.RecordAppliedSteps({SToolStep{&tool, given, {}}});
        return true;
    });
}

bool StartRecipeOperation(CPictureDocument& doc, std::vector<SToolStep> steps) {
    if (!doc.GetPicture() || doc.IsBusy() || steps.empty()) return false;
    // The steps move into the operation, which owns them from here on; the settings are copied as
    // they are now.
    return doc.StartOperation(
        [&doc, steps = std::move(steps), settings = doc.App().m_settings](CPicture& target, std::string& error) {
            // A step that fails leaves the picture part-way; the runner puts back the step it recorded.
            if (!RunToolSteps(steps, target, settings, {}, error)) return false;
            doc.RecordAppliedSteps(steps);
            return true;
        });
}

bool RunDocumentCommand(CPictureDocument& doc, int id) {
    // For Save this call also sets the document's modified flag, as EvaluateCommand does whenever
    // it is asked about that command.
    if (!EvaluateCommand(doc, id).enabled) return false;
    // This comes before the switch, so a worker tool without parameters never reaches a case of
    // its own there. A tool that has parameters, or does not run on the worker, falls through to
    // the switch.
    if (const STool* tool = FindToolByCommand(id); tool && tool->onWorker && tool->params.empty())
        return StartToolOperation(doc, *tool);
    switch (id) {
    case ID_FILE_SAVE: {
        // An untitled or read-only document, or one whose name says no writable format, is saved
        // through the dialog, like Save As.
        const std::string& path = doc.GetPathName();
        // All three tests must hold. access() also fails when the file no longer exists, so a
        // deleted file leads to the dialog too.
        const bool direct = !path.empty() && access(path.c_str(), W_OK) == 0 && SaveFormatOfPath(path) >= 0;
        return doc.DoSave(direct ? path : std::string(), true);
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
    case ID_CHANGE_COLOUR:
        // A second test beyond the command's own rule; no pick is set when it fails.
        if (!CanRunEffect(doc)) return false;
        doc.SetPendingPick(CPickKind::ChangeColour);
        return true;
    case ID_CREATE_THUMBNAIL: doc.OnCreateThumbnail(); return true;
    case ID_SAVE_ICON: return doc.DoSaveIcon();

    case ID_SPLIT_RGB:
    case ID_SPLIT_YUV:
    case ID_SPLIT_HSL:
    case ID_SPLIT_YIQ:
    case ID_SPLIT_XYZ:
    case ID_SPLIT_CMYK:
    // True means that the command was carried out by its function, not that documents were made:
    // SplitChannels returns nothing and shows its own message on failure.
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
        const SRandomEffectArgs settings{doc.App().m_settings.m_program_folder};
        // settings is captured by reference and lives only in this block, so the function must be
        // called before RunDirectEffect returns.
        return RunDirectEffect(doc, [&settings](CPicture& picture, std::unique_ptr<CPicture>& output) {
            return RandomEffect(picture, output, settings);
        });
    }
    default: return false;
    }
}
