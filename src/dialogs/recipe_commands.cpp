/*
 * Passes the three recipe commands to their dialogs for the active document; UpdateCommand returns
 * false for another id or when no document is active.
 */
#include "dialogs/recipe_commands.h"

#include "catalogue/command_list.h"
#include "dialogs/recipe_dialogs.h"
#include "document/commands.h"
#include "document/document.h"

bool CRecipeCommands::UpdateCommand(int id, SCommandUi& ui) {
    CPictureDocument* document = ActiveDocumentNow();
    if ((id != ID_APPLY_RECIPE && id != ID_SAVE_STEPS_AS_RECIPE && id != ID_MANAGE_RECIPES) || !document) return false;
    ui.enabled = EvaluateCommand(*document, id).enabled;
    return true;
}

void CRecipeCommands::RunCommand(int id) {
    CPictureDocument* document = ActiveDocumentNow();
    if (!document) return;
    if (id == ID_MANAGE_RECIPES) RunManageRecipes(*document, DialogParent());
    // Manage Recipes is handled above this check because it works on recipe files and needs no
    // picture.
    if (!document->HasPicture()) return;
    if (id == ID_APPLY_RECIPE) RunApplyRecipe(*document, DialogParent());
    if (id == ID_SAVE_STEPS_AS_RECIPE) RunSaveStepsAsRecipe(*document, DialogParent());
}
