#pragma once
// The catalogue of tools: every picture operation of the program declared once, with its name, what
// it does, its parameters (range, default, the setting it remembers) and how it runs. The batch
// program's command line, `list` and help, the editor's worker commands and its dialogs all read it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/parameters.h"

class CPicture;

// What a tool works on.
struct SToolInput {
    CPicture& picture;
    const CArguments& args;
    const CSettings& settings;
};

// Changes the picture (or replaces it); false with an error text when it could not.
using ToolRun = std::function<bool(SToolInput& input, std::string& error)>;

struct STool {
    std::string name;
    std::string help;
    std::vector<SParam> params;
    ToolRun run;
    // The editor's command that runs this tool, 0 for none.
    int command = 0;
    // The editor runs it on the document's worker thread.
    bool onWorker = false;
    // Draws from the effects' shared random generator (see --seed).
    bool usesRandom = false;
    // Checks the options given together; an error text when they do not go together.
    std::function<std::string(const std::map<std::string, ParamValue>& given)> check;

    const SParam* FindParam(const std::string& paramName) const;
};

STool DeclareTool(int command, std::string name, std::string help, std::vector<SParam> params, ToolRun run);

// All tools: the border and effect tools first, then the picture commands.
const std::vector<STool>& AllTools();
const STool* FindTool(const std::string& name);
// The first tool that the editor's command runs.
const STool* FindToolByCommand(int command);

// Writes the values a tool ran with back into the settings it remembers them in.
void StoreToolValues(const STool& tool, const CArguments& args, CSettings& settings);

// The two halves of the table.
std::vector<STool> EffectTools();
std::vector<STool> CommandTools();
