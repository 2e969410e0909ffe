/*
 * Maps effect command ids to functions that build and run the matching modal dialog. One table
 * answers both whether a command belongs here and how it opens, so updating and running cover the
 * same ids. Updating takes the enabled flag from the document's command evaluation; running goes
 * through OpenEffectDialogFor, which can also be called with a document of the caller's choice.
 */
#include "dialogs/effect_commands.h"

#include <map>

#include "catalogue/command_list.h"
#include "dialogs/blend_edges_dialog.h"
#include "dialogs/border3d_dialog.h"
#include "dialogs/box_dialog.h"
#include "dialogs/frame_dialog.h"
#include "dialogs/image_mask_dialog.h"
#include "dialogs/mirror_dialog.h"
#include "dialogs/picture_frame_dialog.h"
#include "dialogs/rotate_copies_dialog.h"
#include "dialogs/split_dialog.h"
#include "dialogs/text_frame_dialog.h"
#include "dialogs/texture_dialog.h"
#include "document/commands.h"

namespace {

using CDialogOpener = bool (*)(CPictureDocument& doc, QWidget* parent);

// Each effect command with the dialog it opens, one line per command.
const std::map<int, CDialogOpener>& DialogOpeners() {
    // Built on the first call and shared afterwards. The entries are instances of one template, so
    // a dialog listed here needs a constructor taking the document and the parent.
    static const std::map<int, CDialogOpener> openers = {
        {ID_3D_FRAMES, &OpenEffectDialog<C3DBorderDialog>},
        {ID_BLEND_EDGES, &OpenEffectDialog<CBlendEdgesDialog>},
        {ID_DROP_SHADOW, &OpenEffectDialog<CDropShadowDialog>},
        {ID_INDENTED_BOX, &OpenEffectDialog<CBoxDialog>},
        {ID_SOLID_FRAME, &OpenEffectDialog<CFrameDialog>},
        {ID_IMAGE_MASK, &OpenEffectDialog<CImageMaskDialog>},
        {ID_PICTURE_FRAME, &OpenEffectDialog<CPictureFrameDialog>},
        {ID_TEXT_FRAME, &OpenEffectDialog<CTextFrameDialog>},
        {ID_BACKGROUND_TEXTURE, &OpenEffectDialog<CTextureDialog>},
        {ID_MIRROR_IMAGE, &OpenEffectDialog<CMirrorDialog>},
        {ID_SPLIT_IMAGE, &OpenEffectDialog<CSplitDialog>},
        {ID_ROTATED_COPIES, &OpenEffectDialog<CRotateCopiesDialog>},
    };
    return openers;
}

}  // namespace

bool CEffectCommands::UpdateCommand(int id, SCommandUi& ui) {
    CPictureDocument* document = ActiveDocumentNow();
    // False leaves ui untouched, both for an id outside the table and when no document is active.
    if (!DialogOpeners().count(id) || !document) return false;
    ui.enabled = EvaluateCommand(*document, id).enabled;
    return true;
}

void CEffectCommands::RunCommand(int id) {
    if (CPictureDocument* document = ActiveDocumentNow()) OpenEffectDialogFor(id, *document, DialogParent());
}

bool OpenEffectDialogFor(int id, CPictureDocument& doc, QWidget* parent) {
    const auto opener = DialogOpeners().find(id);
    // The comparison with end() comes first, so an unknown id gives false without calling
    // anything.
    return opener != DialogOpeners().end() && opener->second(doc, parent);
}
