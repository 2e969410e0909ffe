#pragma once
// One step of a chain or a recipe: a tool with the options given for it. The command line and the
// recipe files read a step's options with the same rules, here.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalogue/tools.h"

struct SToolStep {
    const STool* operation = nullptr;
    std::map<std::string, ParamValue> given;
    // Lengths given as a percentage of the picture's shorter side, made pixels for each picture.
    std::map<std::string, double> percentages;

    // The values the step runs with on this picture.
    CArguments ArgumentsFor(const CSettings& settings, const CPicture& picture) const;
};

// Gives the next word for an option's value, nullptr when there is none.
using NextWord = std::function<const std::string*()>;

// Where relative picture paths are looked for, in order; none: the working folder.
struct SStepContext {
    std::vector<std::string> pictureFolders;
};

// Takes one option of the step's tool (--name, --name=value, --name value, --no-name); the value
// comes from next when not written inline. False with an error text naming the option.
bool TakeStepOption(SToolStep& step, const std::string& token, const NextWord& next, const SStepContext& context,
                    std::string& error);

// After the last option: whether the options given go together.
bool CheckStep(const SToolStep& step, std::string& error);

// Runs a step that draws from the effects' shared random generator: it may seed the generator and
// keep other threads out while run() works. Returns what run() returns.
using RandomStepRunner = std::function<bool(size_t step, const std::function<bool()>& run)>;

// Runs the steps in order on the picture, each with the values it takes on the picture as the step
// before left it; a frame keeps its timing. Stops at the first step that fails ("tool: why") or
// when the picture's cancel flag is raised; the picture is then part-way and the caller's to undo.
bool RunToolSteps(const std::vector<SToolStep>& steps, CPicture& picture, const CSettings& settings,
                  const RandomStepRunner& randomStep, std::string& error);

// The step as a line of a recipe (or one operation of a chain): its tool, then every option given.
std::string FormatToolStep(const SToolStep& step);
