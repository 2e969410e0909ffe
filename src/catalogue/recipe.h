#pragma once
// Recipes: a named, ordered list of tools with their values, kept as a small text file that a
// person reads and edits. The first line that is not blank or a comment is the title, every other
// one step, written as one operation of a kestrix-batch chain (words quoted as in a shell):
//
//   # A thin white mat with a black line.
//   title: Thin white mat
//   solid-frame --thickness 0.3% --x 4% --y 4% --background #FFFFFF --no-background-image
//
// A line starting with '#', or the rest of a line after a lone '#' word, is a comment. Relative
// picture paths are looked for beside the recipe, then in the program's folder (img/...).
#include <optional>
#include <string>
#include <vector>

#include "catalogue/tool_step.h"

inline constexpr const char* kRecipeExtension = ".recipe";
// Far above any recipe a person writes; anything larger is some other file.
inline constexpr size_t kMaxRecipeBytes = 64 * 1024;

struct SRecipe {
    std::string title;
    std::string text;  // the file as read
    std::vector<SToolStep> steps;
};

// Reads a recipe from its text; fileName names it in the errors ("FILE:LINE: ...").
bool ParseRecipe(const std::string& text, const std::string& fileName, const SStepContext& context, SRecipe& recipe,
                 std::string& error);
// Reads a recipe file: a regular text file of at most kMaxRecipeBytes.
bool LoadRecipe(const std::string& path, const std::string& programFolder, SRecipe& recipe, std::string& error);

// The user's recipes: $XDG_DATA_HOME/kestrix/recipes, by default ~/.local/share/kestrix/recipes;
// empty when neither is known.
std::string UserRecipeFolder();
// The recipes that come with the program, beside it like its picture collections.
std::string BuiltInRecipeFolder(const std::string& programFolder);

struct SRecipeEntry {
    std::string name;  // the file's name without .recipe
    std::string path;
    bool builtIn = false;
};
// Every recipe by name; a user's recipe hides the built-in one of the same name.
std::vector<SRecipeEntry> FindRecipes(const std::string& programFolder);
// The file a recipe is named by: a path when it holds a '/' or ends in .recipe, else a name among
// FindRecipes. Empty with an error text when there is none.
std::optional<std::string> LocateRecipe(const std::string& nameOrFile, const std::string& programFolder,
                                        std::string& error);
