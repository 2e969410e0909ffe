/*
 * Lets the user apply, save and manage recipes, the text files that hold tool steps. The Run
 * functions at the end are the entry points, each opening one modal dialog. Applying loads the
 * recipes up front, tries the selected one on a small copy and passes its steps to
 * StartRecipeOperation. Saving turns the checked steps into text, parses that text again and then
 * writes it to the user's folder. Managing changes the files themselves and then rereads them. A
 * list row's number is the index into the vector behind it, so the two must stay in the same
 * order.
 */
#include "dialogs/recipe_dialogs.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "document/app_state.h"
#include "document/command_dispatch.h"
#include "document/document.h"
#include "document/effect_session.h"
#include "kit/kit_file.h"
#include "platform/message_box.h"
#include "view/picture_image.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoStepsText =
    "No tool has been applied to this picture since it was opened, so there are no steps to save.";
constexpr int kListWidth = 260;
// Wide enough for a recipe's name and title, and for most of its lines below.
constexpr int kRecipeListWidth = 420;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The picture with its longer side at most side pixels, for a quick look.
CPicture ScaledDown(const CPicture& picture, int side) {
    CPicture small(picture);
    const long width = static_cast<long>(picture.GetWidth()), height = static_cast<long>(picture.GetHeight());
    const long longer = std::max(width, height);
    // A picture that already fits is left at its size, never enlarged. Whole-number division can
    // bring the shorter side down to 0, so it is held at 1: with side 200, a 4000 by 10 picture
    // would get 10 * 200 / 4000 = 0 rows and gets 1 instead.
    if (longer > side) small.Resample(std::max(1L, width * side / longer), std::max(1L, height * side / longer), 0);
    return small;
}

// A recipe's name is its file's name: one plain name in the recipe folder.
bool IsRecipeName(const std::string& name) {
    // A slash would lead out of the recipe folder, and refusing a leading dot also rules out "."
    // and "..".
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) return false;
    // The cast matters for names beyond ASCII: where char is signed, their UTF-8 bytes are
    // negative and would count as control characters.
    return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The file of the user's recipe of that name.
std::string UserRecipePath(const std::string& name) {
    // With an empty folder this would give a path relative to the working directory. AskNewName
    // refuses an empty folder before it calls this, and the other callers use a name that came
    // from AskNewName.
    return (fs::path(UserRecipeFolder()) / (name + kRecipeExtension)).string();
}

bool WriteRecipeText(const std::string& path, const std::string& text, std::string& error) {
    // The user's folder may not exist before the first recipe is written. A folder that is already
    // there is no error for create_directories.
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        error = "cannot make the recipe folder: " + ec.message();
        return false;
    }
    return WriteFileAtomically(
        path, [&text](CKitFile& file) { return file.WriteAll(text.data(), text.size()); }, error);
}

}  // namespace

// Needs a document with a picture, since GetPicture() is dereferenced for the small copy;
// RunApplyRecipe asks CanRunEffect before it gets here. The recipes are read once, so a file
// changed while the dialog is open is not noticed.
CApplyRecipeDialog::CApplyRecipeDialog(CPictureDocument& doc, QWidget* parent)
    : QDialog(parent),
      m_doc(doc),
      m_small(ScaledDown(*doc.GetPicture(), kPreviewSide)),
      m_list(new QListWidget(this)),
      m_preview(new QLabel(this)),
      m_problem(new QLabel(this)),
      m_text(new QPlainTextEdit(this)),
      m_apply(new QPushButton(QStringLiteral("Apply"), this)) {
    setWindowTitle(QStringLiteral("Apply Recipe"));
    m_list->setObjectName(QStringLiteral("recipes"));
    m_preview->setObjectName(QStringLiteral("preview"));
    m_problem->setObjectName(QStringLiteral("problem"));
    m_text->setObjectName(QStringLiteral("text"));
    m_list->setMinimumWidth(kRecipeListWidth);
    m_preview->setFixedSize(kPreviewSide, kPreviewSide);
    m_preview->setAlignment(Qt::AlignCenter);
    m_problem->setWordWrap(true);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);

    const std::string& programFolder = doc.App().m_settings.m_program_folder;
    for (const SRecipeEntry& entry : FindRecipes(programFolder)) {
        SListed listed{entry, {}, {}};
        // The result is not tested because a recipe that fails to load is still listed, as "does
        // not read", and its error is shown when it is selected. Skipping it here would also need
        // its list item skipped, or the rows would no longer match m_listed.
        LoadRecipe(entry.path, programFolder, listed.recipe, listed.error);
        const QString kind = entry.builtIn ? QStringLiteral("built-in") : QStringLiteral("yours");
        const QString title = listed.error.empty() ? Q(listed.recipe.title) : QStringLiteral("does not read");
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2): %3").arg(Q(entry.name), kind, title), m_list);
        item->setToolTip(Q(entry.path));
        m_listed.push_back(std::move(listed));
    }

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_apply, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(m_preview);
    right->addWidget(m_problem);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_text);
    layout->addWidget(buttons);

    // Connected after the list is filled, so that no preview runs while items are still being
    // added.
    connect(m_list, &QListWidget::currentRowChanged, this, &CApplyRecipeDialog::ShowSelected);
    if (!m_listed.empty()) m_list->setCurrentRow(0);
    // An empty list signals no change of row, so this direct call is what puts up the message that
    // there are no recipes.
    ShowSelected();
}

bool CApplyRecipeDialog::SelectRecipe(const QString& name) {
    // Compares the plain name, not the item's text, which also holds the kind and title. If two
    // entries share a name, the first one listed is selected.
    for (size_t n = 0; n < m_listed.size(); ++n)
        if (Q(m_listed[n].entry.name) == name) {
            m_list->setCurrentRow(static_cast<int>(n));
            return true;
        }
    return false;
}

void CApplyRecipeDialog::ShowSelected() {
    const int row = m_list->currentRow();
    // Everything is cleared and Apply disabled before the checks, so an early return leaves
    // nothing of the recipe selected before.
    m_preview->clear();
    m_problem->clear();
    m_text->clear();
    m_apply->setEnabled(false);
    if (row < 0 || static_cast<size_t>(row) >= m_listed.size()) {
        m_problem->setText(m_listed.empty() ? QStringLiteral("There are no recipes.") : QString());
        return;
    }
    const SListed& listed = m_listed[static_cast<size_t>(row)];
    if (!listed.error.empty()) {
        m_problem->setText(Q(listed.error));
        return;
    }
    m_text->setPlainText(Q(listed.recipe.text));
    // Enabled before the preview runs: a recipe that fails on the small copy shows its message but
    // can still be applied to the full picture.
    m_apply->setEnabled(true);
    // Small enough to run here; lengths given in % scale with the copy by themselves.
    CPicture preview(m_small);
    std::string error;
    // The steps change the local copy, so m_small stays as it was for the next selection. The
    // result is fitted to the label whatever size the steps leave it: one of 100 by 50 is shown at
    // 200 by 100.
    if (RunToolSteps(listed.recipe.steps, preview, m_doc.App().m_settings, {}, error))
        m_preview->setPixmap(QPixmap::fromImage(
            PictureToImage(preview).scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else m_problem->setText(QStringLiteral("On this picture: %1").arg(Q(error)));
}

void CApplyRecipeDialog::accept() {
    const int row = m_list->currentRow();
    // Accepting can also be asked for without the button, as this method is public, so the state
    // that disables Apply is tested again here. The dialog then stays open and m_chosen stays
    // empty.
    if (row < 0 || static_cast<size_t>(row) >= m_listed.size() || !m_listed[static_cast<size_t>(row)].error.empty())
        return;
    m_chosen = m_listed[static_cast<size_t>(row)].recipe;
    QDialog::accept();
}

CSaveStepsDialog::CSaveStepsDialog(const std::vector<SToolStep>& steps, const std::string& pictureTitle,
                                   QWidget* parent)
    : QDialog(parent),
      m_all(steps),
      m_steps(new QListWidget(this)),
      m_name(new QLineEdit(this)),
      m_title(new QLineEdit(Q("Steps applied to " + pictureTitle), this)) {
    setWindowTitle(QStringLiteral("Save Steps as Recipe"));
    m_steps->setObjectName(QStringLiteral("steps"));
    m_name->setObjectName(QStringLiteral("name"));
    m_title->setObjectName(QStringLiteral("title"));
    m_steps->setMinimumWidth(2 * kListWidth);
    // Items are added in the order of m_all and start out checked, so saving without a change
    // keeps the whole sequence. RecipeText relies on row n standing for m_all[n].
    for (const SToolStep& step : m_all) {
        auto* item = new QListWidgetItem(Q(FormatToolStep(step)), m_steps);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Name:"), m_name);
    fields->addRow(QStringLiteral("&Title:"), m_title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("The tools applied to the picture, in order:"), this));
    layout->addWidget(m_steps, 1);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    m_name->setFocus();
}

// Builds the comment line, the title line and then one line for each checked step, in the order
// the steps were applied. With three steps and the second unchecked, the lines of m_all[0] and
// m_all[2] follow the title. The steps are formatted afresh from m_all, not taken from the items'
// text.
std::string CSaveStepsDialog::RecipeText() const {
    std::string text = "# Saved from the editor.\ntitle: " + m_title->text().trimmed().toStdString() + "\n";
    for (int n = 0; n < m_steps->count(); ++n)
        if (m_steps->item(n)->checkState() == Qt::Checked) text += FormatToolStep(m_all[static_cast<size_t>(n)]) + "\n";
    return text;
}

// The checks run from the name to the folder to the text, so the question about replacing a file
// comes up only for a recipe that could be saved. Each failure returns before QDialog::accept,
// which keeps the dialog and its fields open for another try and leaves m_written empty.
void CSaveStepsDialog::accept() {
    const std::string name = m_name->text().trimmed().toStdString();
    const std::string folder = UserRecipeFolder();
    if (!IsRecipeName(name)) {
        ShowMessageBox(this, QStringLiteral("Give the recipe a name: a file name without '/' that does not start "
                                            "with a dot."));
        return;
    }
    if (folder.empty()) {
        ShowMessageBox(this, QStringLiteral("There is no folder for your recipes: neither XDG_DATA_HOME nor HOME "
                                            "is set."));
        return;
    }
    const std::string path = (fs::path(folder) / (name + kRecipeExtension)).string();
    // What is written must read back as the command line reads it.
    const std::string text = RecipeText();
    SRecipe check;
    std::string error;
    // Only success or failure counts here; the parsed recipe in check is dropped and the text
    // itself is written.
    if (!ParseRecipe(text, path, SStepContext{{folder}}, check, error)) {
        ShowMessageBox(this, Q("The recipe would not read back, so it was not saved: " + error));
        return;
    }
    std::error_code ec;
    // symlink_status looks at the link and not at its target, so a link that points nowhere still
    // counts as an existing recipe and brings up the question.
    if (fs::exists(fs::symlink_status(path, ec)) &&
        !AskOkCancelBox(this, Q("A recipe named '" + name + "' exists. Replace it?")))
        return;
    if (!WriteRecipeText(path, text, error)) {
        ShowMessageBox(this, Q("Cannot write " + path + (error.empty() ? std::string() : ": " + error)));
        return;
    }
    // Set after the write has succeeded, so a path in WrittenPath() means the file was written.
    m_written = path;
    QDialog::accept();
}

CManageRecipesDialog::CManageRecipesDialog(std::string programFolder, QWidget* parent)
    : QDialog(parent),
      m_program_folder(std::move(programFolder)),
      m_list(new QListWidget(this)),
      m_rename(new QPushButton(QStringLiteral("&Rename..."), this)),
      m_delete(new QPushButton(QStringLiteral("&Delete"), this)),
      m_duplicate(new QPushButton(QStringLiteral("D&uplicate..."), this)) {
    setWindowTitle(QStringLiteral("Manage Recipes"));
    m_list->setObjectName(QStringLiteral("recipes"));
    m_list->setMinimumWidth(kListWidth);
    m_rename->setObjectName(QStringLiteral("rename"));
    m_delete->setObjectName(QStringLiteral("delete"));
    m_duplicate->setObjectName(QStringLiteral("duplicate"));
    auto* open = new QPushButton(QStringLiteral("&Open Folder"), this);
    open->setObjectName(QStringLiteral("open"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(m_rename, &QPushButton::clicked, this, &CManageRecipesDialog::RenameSelected);
    connect(m_delete, &QPushButton::clicked, this, &CManageRecipesDialog::DeleteSelected);
    connect(m_duplicate, &QPushButton::clicked, this, &CManageRecipesDialog::DuplicateSelected);
    connect(open, &QPushButton::clicked, this, &CManageRecipesDialog::OpenFolder);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Connected before the first Refill, so EnableButtons can run while the list is being rebuilt;
    // Selected checks the row against m_entries for that reason.
    connect(m_list, &QListWidget::currentRowChanged, this, &CManageRecipesDialog::EnableButtons);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_rename, m_delete, m_duplicate, open}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    Refill({});
}

// Reads the recipes again and rebuilds the list, then selects the entry named select. An empty or
// unknown name falls back to the first row, and an empty list to -1, no row. If several entries
// have the name, the last one is selected. Replacing m_entries ends the life of any pointer
// Selected gave out earlier, and of references to its strings, so select must not refer to an
// entry's own name.
void CManageRecipesDialog::Refill(const std::string& select) {
    m_entries = FindRecipes(m_program_folder);
    m_list->clear();
    int row = m_entries.empty() ? -1 : 0;
    for (size_t n = 0; n < m_entries.size(); ++n) {
        const SRecipeEntry& entry = m_entries[n];
        auto* item =
            new QListWidgetItem(QStringLiteral("%1 (%2)").arg(Q(entry.name), entry.builtIn ? QStringLiteral("built-in")
                                                                                           : QStringLiteral("yours")),
                                m_list);
        item->setToolTip(Q(entry.path));
        if (entry.name == select) row = static_cast<int>(n);
    }
    m_list->setCurrentRow(row);
    // Setting the row signals nothing when the row does not change, as with an empty list that
    // stays at -1, so the buttons are updated here directly.
    EnableButtons();
}

// The pointer leads into m_entries and holds until the next Refill; it is null when no row is
// selected.
const SRecipeEntry* CManageRecipesDialog::Selected() const {
    const int row = m_list->currentRow();
    return row >= 0 && static_cast<size_t>(row) < m_entries.size() ? &m_entries[static_cast<size_t>(row)] : nullptr;
}

void CManageRecipesDialog::EnableButtons() {
    const SRecipeEntry* entry = Selected();
    // The program's own recipes are not the user's to change: a copy of one is.
    m_rename->setEnabled(entry && !entry->builtIn);
    m_delete->setEnabled(entry && !entry->builtIn);
    m_duplicate->setEnabled(entry != nullptr);
}

std::string CManageRecipesDialog::AskNewName(const QString& title, const std::string& suggestion) {
    bool ok = false;
    const std::string name =
        QInputDialog::getText(this, title, QStringLiteral("New name:"), QLineEdit::Normal, Q(suggestion), &ok)
            .trimmed()
            .toStdString();
    // Cancel gives an empty name without a message, while a refused name is explained first. The
    // callers treat both as nothing to do.
    if (!ok) return {};
    if (!IsRecipeName(name) || UserRecipeFolder().empty()) {
        ShowMessageBox(this, QStringLiteral("A recipe's name is a file name without '/' that does not start with a "
                                            "dot."));
        return {};
    }
    std::error_code ec;
    // This check is what keeps a rename or a duplicate from replacing another recipe, as neither
    // asks again before it writes. It also refuses a rename that leaves the name unchanged,
    // because that file exists.
    if (fs::exists(fs::symlink_status(UserRecipePath(name), ec))) {
        ShowMessageBox(this, Q("You have a recipe named '" + name + "' already."));
        return {};
    }
    return name;
}

void CManageRecipesDialog::RenameSelected() {
    const SRecipeEntry* entry = Selected();
    if (!entry || entry->builtIn) return;
    // A copy, because the name is needed in the Refill below, which replaces the entries that
    // entry points into.
    const std::string old = entry->name;
    const std::string name = AskNewName(QStringLiteral("Rename Recipe"), old);
    if (name.empty()) return;
    std::error_code ec;
    // On POSIX systems rename replaces an existing target without asking, so it depends on the
    // check in AskNewName.
    fs::rename(entry->path, UserRecipePath(name), ec);
    if (ec) ShowMessageBox(this, Q("Cannot rename " + old + ": " + ec.message()));
    // The list is read again after a failure too, and the selection then stays on the old name.
    Refill(ec ? old : name);
}

void CManageRecipesDialog::DeleteSelected() {
    const SRecipeEntry* entry = Selected();
    // The order matters: the question uses entry, and it is not asked for a built-in recipe. The
    // button is disabled for those, but this method is public and can be called without it.
    if (!entry || entry->builtIn || !AskOkCancelBox(this, Q("Delete the recipe '" + entry->name + "'?"))) return;
    std::error_code ec;
    // A file that is already gone is no error for remove, so it just drops out of the list at the
    // Refill.
    fs::remove(entry->path, ec);
    if (ec) ShowMessageBox(this, Q("Cannot delete " + entry->path + ": " + ec.message()));
    Refill({});
}

void CManageRecipesDialog::DuplicateSelected() {
    const SRecipeEntry* entry = Selected();
    // Built-in recipes are allowed here, unlike in renaming and deleting, since the copy goes to
    // the user's folder and the source is only read.
    if (!entry) return;
    SRecipe recipe;
    std::string error;
    // The text as it is, read with the recipe's own rules (a damaged one is not copied).
    if (!LoadRecipe(entry->path, m_program_folder, recipe, error)) {
        ShowMessageBox(this, Q(error));
        return;
    }
    // Suggests a free-looking name, such as "warm-copy" for "warm"; AskNewName still refuses it if
    // the user has a recipe of that name.
    const std::string name = AskNewName(QStringLiteral("Duplicate Recipe"), entry->name + "-copy");
    if (name.empty()) return;
    if (!WriteRecipeText(UserRecipePath(name), recipe.text, error))
        ShowMessageBox(this, Q("Cannot write " + UserRecipePath(name) + (error.empty() ? "" : ": " + error)));
    Refill(name);
}

void CManageRecipesDialog::OpenFolder() {
    const std::string folder = UserRecipeFolder();
    std::error_code ec;
    // Makes the folder first, so that there is something to open even before a recipe has been
    // saved.
    if (!folder.empty()) fs::create_directories(folder, ec);
    // No folder, a folder that cannot be made and a desktop that cannot open it all end in the
    // same message. The order keeps openUrl from being called with an empty path.
    if (folder.empty() || ec || !QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder))))
        ShowMessageBox(this, Q("Cannot open your recipe folder " + folder + "."));
}

void RunApplyRecipe(CPictureDocument& doc, QWidget* parent) {
    if (!CanRunEffect(doc)) return;
    CApplyRecipeDialog dialog(doc, parent);
    // The preview's result is not used; the chosen steps are started afresh on the document.
    // Cancel leaves the document as it is.
    if (dialog.exec() == QDialog::Accepted) StartRecipeOperation(doc, dialog.Chosen().steps);
}

void RunSaveStepsAsRecipe(CPictureDocument& doc, QWidget* parent) {
    // The dialog works on this list as it stands now and keeps a copy of its own.
    const std::vector<SToolStep> steps = doc.AppliedSteps();
    if (steps.empty()) {
        ShowMessageBox(parent, QString::fromLatin1(kNoStepsText));
        return;
    }
    CSaveStepsDialog dialog(steps, doc.GetTitle(), parent);
    // The result is not needed, because the dialog's accept has written the file by the time it
    // closes.
    dialog.exec();
}

void RunManageRecipes(CPictureDocument& doc, QWidget* parent) {
    // The document only supplies the program folder, so this also works without a picture.
    CManageRecipesDialog dialog(doc.App().m_settings.m_program_folder, parent);
    dialog.exec();
}
