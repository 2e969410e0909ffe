/*
 * Answers the command route from the document layer's table: an unknown id leaves ui untouched,
 * and each run ends with the after-run callback.
 */
#include "platform/document_target.h"

#include "document/command_dispatch.h"
#include "document/commands.h"

bool CDocumentTarget::UpdateCommand(int id, SCommandUi& ui) {
    if (!FindCommand(id)) return false;
    const SCommandState state = EvaluateCommand(m_document, id);
    ui.enabled = state.enabled;
    ui.checked = state.checked;
    ui.text = QString::fromStdString(state.text);
    return true;
}

void CDocumentTarget::RunCommand(int id) {
    RunDocumentCommand(m_document, id);
    m_after_run();
}
