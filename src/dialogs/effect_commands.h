#pragma once
// The effect dialogs' commands on the route of the active document, before the document's own link:
// each is offered whenever a document is active and opens its dialog when the document has a
// picture and no operation runs on it.
#include <functional>

#include "platform/command_target.h"

class CDemoDoc;
class QWidget;

class CEffectCommands : public CCommandTarget {
public:
    using ActiveDocument = std::function<CDemoDoc*()>;
    CEffectCommands(ActiveDocument activeDocument, QWidget* dialogParent)
        : m_active_document(std::move(activeDocument)), m_dialog_parent(dialogParent) {}
    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    ActiveDocument m_active_document;
    QWidget* m_dialog_parent;
};

// Opens the effect dialog of the command on the document; false when the command has none, the
// document cannot run an effect now, or the dialog was cancelled.
bool OpenEffectDialogFor(int id, CDemoDoc& doc, QWidget* parent);
