#pragma once
// Whether a document's command is enabled (and checked) now, by its rule in the command list.
#include <string>
#include "catalogue/command_list.h"

class CPictureDocument;

struct SCommandState {
    bool enabled = false;
    bool checked = false;
    // The menu text; Undo shows its step count.
    std::string text;
};

// Evaluates a command's rule for the document. Evaluating Save also sets the document's modified
// flag to the result, so that closing asks to save exactly when Save is offered.
SCommandState EvaluateCommand(CPictureDocument& doc, int id);
