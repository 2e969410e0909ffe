#pragma once
// The recipe commands' dialogs: Apply Recipe (a list of the built-in and the user's recipes, each
// tried on a small copy of the picture) and Save Steps as Recipe (the tools applied to the picture,
// chosen one by one, written as a recipe file of the user's).
#include <QDialog>
#include <string>
#include <vector>

#include "catalogue/recipe.h"
#include "kit/picture.h"

class CPictureDocument;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CApplyRecipeDialog : public QDialog {
    Q_OBJECT
public:
    CApplyRecipeDialog(CPictureDocument& doc, QWidget* parent);

    // The recipe chosen, once the dialog ended with Apply.
    const SRecipe& Chosen() const { return m_chosen; }
    // Selects the recipe of that name; false when none is listed.
    bool SelectRecipe(const QString& name);
    QPushButton* ApplyButton() const { return m_apply; }
    // Apply: ends the dialog when the selected recipe reads.
    void accept() override;

    // The longer side of the copy the preview runs on.
    static constexpr int kPreviewSide = 200;

private:
    struct SListed {
        SRecipeEntry entry;
        SRecipe recipe;
        std::string error;  // why the file does not read
    };
    void ShowSelected();

    CPictureDocument& m_doc;
    // The picture scaled down once, which every preview starts from.
    CPicture m_small;
    std::vector<SListed> m_listed;
    SRecipe m_chosen;
    QListWidget* m_list;
    QLabel* m_preview;
    QLabel* m_problem;
    QPlainTextEdit* m_text;
    QPushButton* m_apply;
};

class CSaveStepsDialog : public QDialog {
    Q_OBJECT
public:
    CSaveStepsDialog(const std::vector<SToolStep>& steps, const std::string& pictureTitle, QWidget* parent);

    // The file written, once the dialog ended with Save.
    const std::string& WrittenPath() const { return m_written; }
    QListWidget* Steps() const { return m_steps; }
    QLineEdit* NameField() const { return m_name; }
    QLineEdit* TitleField() const { return m_title; }

    // The recipe's text from the steps checked and the title.
    std::string RecipeText() const;

    // Save: checks the name and that the text reads back, asks before replacing a recipe, writes the
    // file; the dialog stays open with a message when any of it fails.
    void accept() override;

private:
    std::vector<SToolStep> m_all;
    QListWidget* m_steps;
    QLineEdit* m_name;
    QLineEdit* m_title;
    std::string m_written;
};

// Manage Recipes: the user's recipes renamed, deleted and duplicated, a built-in one duplicated into
// the user's folder, and that folder opened in the desktop's file manager.
class CManageRecipesDialog : public QDialog {
    Q_OBJECT
public:
    CManageRecipesDialog(std::string programFolder, QWidget* parent);

    QListWidget* List() const { return m_list; }
    // Each asks for what it needs (a new name, a confirmation) and says why when it cannot.
    void RenameSelected();
    void DeleteSelected();
    void DuplicateSelected();
    void OpenFolder();

private:
    void Refill(const std::string& select);
    void EnableButtons();
    const SRecipeEntry* Selected() const;
    // A name for a new recipe of the user's, asked for; empty when the user gave up or it is taken.
    std::string AskNewName(const QString& title, const std::string& suggestion);

    std::string m_program_folder;
    std::vector<SRecipeEntry> m_entries;
    QListWidget* m_list;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPushButton* m_duplicate;
};

// Apply Recipe on the document: the dialog, then the recipe on the worker as one undo step.
void RunApplyRecipe(CPictureDocument& doc, QWidget* parent);
// Save Steps as Recipe for the document; says so when no tool has been applied yet.
void RunSaveStepsAsRecipe(CPictureDocument& doc, QWidget* parent);
void RunManageRecipes(CPictureDocument& doc, QWidget* parent);
