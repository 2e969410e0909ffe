#pragma once
// The palette editor's command on the route of the active document, before the document's own
// link: the enabling rule is the document's, running it opens the editor.
#include "platform/command_target.h"

class CPictureDocument;
class QWidget;

class CPanelCommands : public CActiveDocumentTarget {
public:
    using CActiveDocumentTarget::CActiveDocumentTarget;
    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;
};

// "Palette": edits the picture's colour table; OK with a change applies it as one undo step.
// False when nothing changed.
bool RunPaletteEditor(CPictureDocument& doc, QWidget* parent);
