// kestrix-batch: the editor's operations on the command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_runner.h"
#include "batch/command_line.h"
#include "batch/help.h"
#include "batch/info.h"
#include "batch/recipes.h"
#include "catalogue/profile.h"
#include "catalogue/setting_ranges.h"
#include "catalogue/settings.h"

namespace {

// The folder the picture collections (img/) sit in: the program's own.
std::string ProgramFolder(const char* argv0) {
    // On Linux this link leads to the running executable, however the program was called. When it
    // can't be read, argv[0] stands in, which may be only the name as typed.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ProgramFolderOf(ec ? std::string(argv0) : self.string());
}

// The built-in defaults, or those of the profile named.
CSettings BatchSettings(const std::optional<std::string>& profile, const std::string& programFolder) {
    CSettings settings;
    if (!profile) {
        settings.Read(CProfile(), programFolder);
        return settings;
    }
    // With an error_code, a path that can't be examined gives false instead of a filesystem
    // exception, so it too ends in the usage error that main reports.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*profile, ec))
        throw CUsageError("--profile: no settings file '" + *profile + "'");
    // LoadSettings returns one text for both kinds of trouble, and this value tells them apart:
    // Unreadable stops the program, anything else leaves the text as a warning and the settings in
    // use.
    CProfile::LoadResult read = CProfile::LoadResult::Read;
    const std::string problem = LoadSettings(settings, *profile, programFolder, &read);
    if (read == CProfile::LoadResult::Unreadable) throw CUsageError(problem);
    // A bad line or value costs only itself.
    if (!problem.empty()) std::fprintf(stderr, "%s: warning: %s\n", kProgramName, problem.c_str());
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    try {
        const SCommandLine line = ParseCommandLine(args);
        const std::string programFolder = ProgramFolder(argv[0]);
        // The profile is read only in the branches that need settings: List with an operation
        // named, and Run. For List, the name must be one FindTool knows, since its result is
        // dereferenced.
        switch (line.command) {
        case BatchCommand::Help: PrintUsage(stdout); return 0;
        case BatchCommand::Version: std::printf("%s %s\n", kProgramName, KESTRIX_VERSION); return 0;
        case BatchCommand::Info: return PrintInfo(line.files, line.infoPalette);
        case BatchCommand::List:
            if (line.listed.empty()) PrintOperations(stdout);
            else PrintOperation(stdout, *FindTool(line.listed), BatchSettings(line.batch.profile, programFolder));
            return 0;
        case BatchCommand::Recipes:
            return line.listed.empty() ? PrintRecipes(stdout, programFolder)
                                       : PrintRecipe(stdout, line.listed, programFolder);
        case BatchCommand::Run: {
            // A copy, because line is const and the recipe's steps still have to be put into the
            // chain.
            SBatchOptions batch = line.batch;
            // Read once, before any picture: a recipe that does not read runs on none.
            if (batch.recipe) batch.chain = RecipeSteps(*batch.recipe, programFolder);
            return RunBatch(batch, BatchSettings(batch.profile, programFolder));
        }
        }
    } catch (const CUsageError& error) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgramName, error.what(), kProgramName);
    }
    // A usage error ends here with status 2, the same as a call without arguments.
    return 2;
}
