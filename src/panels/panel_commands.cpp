/*
 * Connects the palette command to the active document. The command's state comes from the
 * document's own rule, and running it opens the dialog on a copy of the colour table. That table
 * is handed to ApplyPalette only after OK with a change.
 */
#include "panels/panel_commands.h"

#include "document/commands.h"
#include "document/document.h"
#include "document/picture_commands.h"
#include "kit/palette_file.h"
#include "panels/palette_dialog.h"

bool CPanelCommands::UpdateCommand(int id, SCommandUi& ui) {
    CPictureDocument* document = ActiveDocumentNow();
    if (id != ID_PALETTE || !document) return false;
    ui.enabled = EvaluateCommand(*document, id).enabled;
    return true;
}

void CPanelCommands::RunCommand(int id) {
    CPictureDocument* document = ActiveDocumentNow();
    if (id == ID_PALETTE && document) RunPaletteEditor(*document, DialogParent());
}

bool RunPaletteEditor(CPictureDocument& doc, QWidget* parent) {
    const CPicture* picture = doc.GetPicture();
    // The dialog needs at least one entry, so a picture with no colour table ends here.
    if (!picture || picture->GetNumColors() == 0) return false;
    const RGBQUAD* colours = picture->GetPalette();
    CPaletteDialog dialog(std::vector<RGBQUAD>(colours, colours + picture->GetNumColors()), parent);
    if (dialog.exec() != QDialog::Accepted || !dialog.Changed()) return false;
    return ApplyPalette(doc, dialog.Palette(), dialog.LoadMode());
}
