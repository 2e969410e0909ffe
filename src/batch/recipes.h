#pragma once
// Recipes on the command line: --recipe's steps, `recipes` and `recipes NAME`.
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/tool_step.h"

// The steps of the recipe named (a name or a file); throws CUsageError naming the file and line.
std::vector<SToolStep> RecipeSteps(const std::string& nameOrFile, const std::string& programFolder);
// One line per recipe: name, title and file; a recipe that cannot be read is named on standard error.
// Returns the exit status.
int PrintRecipes(std::FILE* out, const std::string& programFolder);
// The recipe's text as its file holds it.
int PrintRecipe(std::FILE* out, const std::string& nameOrFile, const std::string& programFolder);
