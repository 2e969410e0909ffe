#pragma once
// Runs a document command that needs nothing from the user beyond the command itself (or only the
// file dialogs every host shows). Commands with parameter dialogs are run by the interface, which
// calls the operation behind the dialog.
#include <map>
#include <string>
#include <vector>

#include "catalogue/parameters.h"
#include "catalogue/tool_step.h"

class CPictureDocument;
struct STool;

// Starts a tool on the document's worker thread with the values given and the rest from their
// defaults. False when the document has no picture or is busy.
bool StartToolOperation(CPictureDocument& doc, const STool& tool, const std::map<std::string, ParamValue>& given = {});

// Starts a recipe's steps on the document's worker thread, all of them one undo step; a step that
// fails takes the picture and the history back to where they were and says why. False when the
// document has no picture or is busy.
bool StartRecipeOperation(CPictureDocument& doc, std::vector<SToolStep> steps);

// False when the command is disabled for the document, or is not one this can run alone.
bool RunDocumentCommand(CPictureDocument& doc, int id);
