#pragma once
// The effect dialogs' commands on the route of the active document, before the document's own link:
// each is offered whenever a document is active and opens its dialog when the document has a
// picture and no operation runs on it.
#include "platform/command_target.h"

class CPictureDocument;
class QWidget;

class CEffectCommands : public CActiveDocumentTarget {
public:
    using CActiveDocumentTarget::CActiveDocumentTarget;
    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;
};

// Opens the effect dialog of the command on the document; false when the command has none, the
// document cannot run an effect now, or the dialog was cancelled.
bool OpenEffectDialogFor(int id, CPictureDocument& doc, QWidget* parent);
