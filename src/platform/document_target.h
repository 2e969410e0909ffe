#pragma once
// The document's link of the command route: the document layer's own table, rules and handlers.
#include <functional>

#include "platform/command_target.h"

class CPictureDocument;

class CDocumentTarget : public CCommandTarget {
public:
    // afterRun: what shows the document's name and state once a command has run (a save renames it).
    CDocumentTarget(CPictureDocument& document, std::function<void()> afterRun)
        : m_document(document), m_after_run(std::move(afterRun)) {}
    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    CPictureDocument& m_document;
    std::function<void()> m_after_run;
};
