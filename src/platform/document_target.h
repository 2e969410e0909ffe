#pragma once
// The document's link of the command route: the document layer's own table, rules and handlers.
#include "platform/command_target.h"

class CDemoDoc;

class CDocumentTarget : public CCommandTarget {
public:
    explicit CDocumentTarget(CDemoDoc& document) : m_document(document) {}
    bool UpdateCommand(int id, CCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    CDemoDoc& m_document;
};
