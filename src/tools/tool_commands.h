#pragma once
// The palette editor's command on the route of the active document, before the document's own
// link: the enabling rule is the document's, running it opens the editor.
#include <functional>

#include "platform/command_target.h"

class CDemoDoc;
class QWidget;

class CToolCommands : public CCommandTarget {
public:
    using ActiveDocument = std::function<CDemoDoc*()>;
    CToolCommands(ActiveDocument activeDocument, QWidget* dialogParent)
        : m_active_document(std::move(activeDocument)), m_dialog_parent(dialogParent) {}
    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    ActiveDocument m_active_document;
    QWidget* m_dialog_parent;
};

// "Palette": edits the picture's colour table; OK with a change applies it as one undo step.
// False when nothing changed.
bool RunPaletteEditor(CDemoDoc& doc, QWidget* parent);
