/*
 * Finds recipes for the command line and hands back their steps, a listing or their raw text.
 * RecipeSteps and PrintRecipe go through ReadRecipe, which throws on failure, while PrintRecipes
 * loads each entry itself, so that one bad recipe does not end the listing.
 */
#include "batch/recipes.h"

#include "batch/command_line.h"
#include "catalogue/recipe.h"

namespace {

constexpr int kNameColumn = 22;

SRecipe ReadRecipe(const std::string& nameOrFile, const std::string& programFolder) {
    std::string error;
    const std::optional<std::string> path = LocateRecipe(nameOrFile, programFolder, error);
    SRecipe recipe;
    // The order of the tests matters: path is dereferenced only once it is known to hold a value.
    if (!path || !LoadRecipe(*path, programFolder, recipe, error)) throw CUsageError(PrintableName(error));
    return recipe;
}

}  // namespace

std::vector<SToolStep> RecipeSteps(const std::string& nameOrFile, const std::string& programFolder) {
    return ReadRecipe(nameOrFile, programFolder).steps;
}

int PrintRecipes(std::FILE* out, const std::string& programFolder) {
    int status = 0;
    for (const SRecipeEntry& entry : FindRecipes(programFolder)) {
        SRecipe recipe;
        std::string error;
        if (!LoadRecipe(entry.path, programFolder, recipe, error)) {
            std::fprintf(stderr, "%s: %s\n", kProgramName, PrintableName(error).c_str());
            // The status stays 1 even when later recipes load.
            status = 1;
            continue;
        }
        std::fprintf(out, "  %-*s %s (%s)\n", kNameColumn, PrintableName(entry.name).c_str(), recipe.title.c_str(),
                     PrintableName(entry.path).c_str());
    }
    return status;
}

int PrintRecipe(std::FILE* out, const std::string& nameOrFile, const std::string& programFolder) {
    const SRecipe recipe = ReadRecipe(nameOrFile, programFolder);
    std::fputs(recipe.text.c_str(), out);
    // Empty text prints nothing, not even a newline.
    if (!recipe.text.empty() && !recipe.text.ends_with('\n')) std::fputc('\n', out);
    return 0;
}
