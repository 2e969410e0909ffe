/*
 * Works out whether a command can be used on a document now, and what its menu entry shows.
 * EvaluateCommand looks the command up in the list, lets RuleHolds test its rule against the
 * document's picture, history and worker, and then adds the check mark or text that some commands
 * need.
 */
#include "document/commands.h"

#include "document/document.h"
#include "document/text_format.h"

namespace {

constexpr const char* kUndoText = "Undo (%d)\tCtrl+Z";

bool RuleHolds(const CPictureDocument& doc, CommandRule rule) {
    const CPicture* picture = doc.GetPicture();
    // idle includes having a picture, so the rules that start with it may use the pointer after
    // &&.
    const bool idle = picture && !doc.IsBusy();
    switch (rule) {
    case CommandRule::Always: return true;
    case CommandRule::Picture: return picture != nullptr;
    case CommandRule::PictureIdle: return idle;
    case CommandRule::Save:
        // Does not ask for an idle document. A picture just opened from a file, with no undo steps
        // and not recovered, offers no Save.
        return picture && (doc.History().Level() > 0 || doc.IsRecovered() || doc.ExistsOnlyInMemory()) &&
               !doc.IsSaved();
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

SCommandState EvaluateCommand(CPictureDocument& doc, int id) {
    SCommandState state;
    const SCommandInfo* command = FindCommand(id);
    // An unknown id gives the default state: disabled, unchecked and without text.
    if (!command) return state;
    state.enabled = RuleHolds(doc, command->rule);
    state.text = command->text;
    switch (id) {
    case ID_FILE_SAVE: doc.SetModifiedFlag(state.enabled); break;
    // Replaces the text from the list: at level 3 it reads "Undo (3)", followed by the shortcut.
    case ID_EDIT_UNDO: state.text = FormatText(kUndoText, doc.History().Level()); break;
    case ID_VIEW_STRETCH: state.checked = doc.GetStretch(); break;
    case ID_TOOL_MOVE: state.checked = doc.GetTool() == CTool::Move; break;
    case ID_TOOL_SELECT: state.checked = doc.GetTool() == CTool::Select; break;
    case ID_TOOL_ZOOM: state.checked = doc.GetTool() == CTool::Zoom; break;
    case ID_TOOL_TEXT: state.checked = doc.GetTool() == CTool::Text; break;
    default: break;
    }
    return state;
}
