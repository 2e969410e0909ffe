#pragma once
// Every operation the batch program offers, each declared once: its name, what it does, its
// parameters and how it runs. The command line, `list` and the help text are made from these.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/parameters.h"

class CPicture;

// What an operation works on.
struct SOperationInput {
    CPicture& picture;
    const CArguments& args;
    const CSettings& settings;
};

// Changes the picture (or replaces it); false with an error text when it could not.
using OperationRun = std::function<bool(SOperationInput& input, std::string& error)>;

struct SOperation {
    std::string name;
    std::string help;
    std::vector<SParam> params;
    OperationRun run;
    // Draws from the effects' shared random generator (see --seed).
    bool usesRandom = false;
    // Checks the options given together; an error text when they do not go together.
    std::function<std::string(const std::map<std::string, ParamValue>& given)> check;

    const SParam* FindParam(const std::string& paramName) const;
};

SOperation DeclareOperation(std::string name, std::string help, std::vector<SParam> params, OperationRun run);

// All operations: the border and effect operations first, then the document's commands.
const std::vector<SOperation>& AllOperations();
const SOperation* FindOperation(const std::string& name);

// The two halves of the table.
std::vector<SOperation> EffectOperations();
std::vector<SOperation> CommandOperations();
// The palette file operation (operations_palette.cpp).
SOperation PaletteOperation();
