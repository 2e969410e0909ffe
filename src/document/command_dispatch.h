#pragma once
// Runs a document command that needs nothing from the user beyond the command itself (or only the
// file dialogs every host shows). Commands with parameter dialogs are run by the interface, which
// calls the operation behind the dialog.
class CDemoDoc;

// False when the command is disabled for the document, or is not one this can run alone.
bool RunDocumentCommand(CDemoDoc& doc, int id);
