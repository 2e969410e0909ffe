/*
 * Builds the table of tools and looks tools up in it by name or by editor command. DeclareTool
 * wraps each tool's run function so that the picture's metadata survives it, AllTools joins the
 * two halves of the table on first use, and StoreToolValues carries the values of a run back into
 * the settings.
 */
#include "catalogue/tools.h"

#include "kit/picture.h"

STool DeclareTool(int command, std::string name, std::string help, std::vector<SParam> params, ToolRun run) {
    STool tool;
    tool.command = command;
    tool.name = std::move(name);
    tool.help = std::move(help);
    tool.params = std::move(params);
    // Many operations build their result as a new picture: whatever a tool makes, it keeps the
    // source's EXIF, XMP and colour profile (stale dimensions are rewritten when it is saved).
    tool.run = [run = std::move(run)](SToolInput& input, std::string& error) {
        // Copied before the run, since the tool may replace the picture's contents, and put back
        // even when the run fails.
        SPictureMetadata metadata = input.picture.GetMetadata();
        const bool done = run(input, error);
        input.picture.SetMetadata(std::move(metadata));
        return done;
    };
    return tool;
}

const SParam* STool::FindParam(const std::string& paramName) const {
    for (const SParam& param : params)
        if (param.name == paramName) return &param;
    return nullptr;
}

const std::vector<STool>& AllTools() {
    // Built once and never changed afterwards, so the pointers FindTool and FindToolByCommand
    // return stay valid until the program ends.
    static const std::vector<STool> tools = [] {
        std::vector<STool> all = EffectTools();
        for (STool& tool : CommandTools()) all.push_back(std::move(tool));
        return all;
    }();
    return tools;
}

const STool* FindTool(const std::string& name) {
    for (const STool& tool : AllTools())
        if (tool.name == name) return &tool;
    return nullptr;
}

const STool* FindToolByCommand(int command) {
    for (const STool& tool : AllTools())
        if (command != 0 && tool.command == command) return &tool;
    return nullptr;
}

void StoreToolValues(const STool& tool, const CArguments& args, CSettings& settings) {
    for (const SParam& param : tool.params)
        if (param.fallback.store) param.fallback.store(settings, args.ValueOf(param.name));
}
