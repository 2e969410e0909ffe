#pragma once
// The Recipes menu's commands on the route of the active document, before the document's own link:
// Apply Recipe, Save Steps as Recipe and Manage Recipes, enabled by the document's rule.
#include "platform/command_target.h"

class CRecipeCommands : public CActiveDocumentTarget {
public:
    using CActiveDocumentTarget::CActiveDocumentTarget;
    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;
};
