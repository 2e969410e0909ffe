// Recipes in the editor: Apply Recipe against the command line, one undo step, a recipe that fails,
// and Save Steps as Recipe writing a file that reads back and makes the same picture.
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/command_list.h"
#include "catalogue/recipe.h"
#include "dialogs/effect_dialog.h"
#include "dialogs/recipe_dialogs.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "platform/doc_template.h"
#include "platform/image_button.h"
#include "support/pixels.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOperationTimeoutMs = 60000;

// A small colour picture with something in every corner, so that frames and fades show.
std::string WriteSmallPicture(const std::string& path) {
    const CPicture picture = MakeColourPicture(
        40, 28, [](long x, long y) { return Rgb(uint8_t(x * 6), uint8_t(y * 9), uint8_t(255 - x * 3 - y * 2)); });
    CPicture copy(picture);
    return SavePicture(copy, path, FORMAT_PNG) ? path : std::string();
}

std::string FileText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void AnswerNextName(const QString& name) {
    WhenShown<QInputDialog>([name](QInputDialog& dialog) {
        dialog.setTextValue(name);
        dialog.accept();
    });
}

bool SelectListed(QListWidget& list, const QString& name) {
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text().startsWith(name + QStringLiteral(" ("))) {
            list.setCurrentRow(row);
            return true;
        }
    return false;
}

std::string Describe(const ::testing::AssertionResult& result) { return result.message(); }

}  // namespace

class CRecipesTest : public CEditorFixture {
    Q_OBJECT

    std::string m_user_folder;

    // The program's folder of the test editor holds the built-in recipes and the picture collections
    // as the real program's does, and the user's recipes live in the scratch folder.
    void PrepareFolders() {
        const fs::path batchFolder = fs::path(KESTRIX_BATCH_PROGRAM).parent_path();
        std::error_code ec;
        fs::create_directory_symlink(batchFolder / "recipes", *m_folder / "recipes", ec);
        fs::create_directory_symlink(batchFolder / "img", *m_folder / "img", ec);
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(*m_folder / "data"));
        m_user_folder = *m_folder / "data/kestrix/recipes";
    }

    void WaitForOperation(CPictureDocument& doc) {
        QTRY_VERIFY_WITH_TIMEOUT(!doc.IsBusy(), kOperationTimeoutMs);
        // The view hears of the end a moment after the worker's.
        QTest::qWait(2 * static_cast<int>(COperationRunner::kFinalPause.count()));
    }

    // Opens Apply Recipe, chooses the recipe and applies it; returns what the preview said.
    QString ApplyRecipe(const QString& name) {
        QString problem;
        bool found = false;
        WhenShown<CApplyRecipeDialog>([&](CApplyRecipeDialog& dialog) {
            found = dialog.SelectRecipe(name);
            problem = dialog.findChild<QLabel*>(QStringLiteral("problem"))->text();
            if (found) dialog.ApplyButton()->click();
            if (dialog.isVisible()) dialog.reject();
        });
        Trigger(ID_APPLY_RECIPE);
        if (!found) qWarning("no recipe %s listed", qPrintable(name));
        return problem;
    }

    CPicture RunBatch(const std::string& name, const std::string& input) {
        const std::string output = *m_folder / ("batch-" + name + ".png");
        QProcess batch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(*m_folder / "no-user-recipes"));
        batch.setProcessEnvironment(environment);
        batch.start(QStringLiteral(KESTRIX_BATCH_PROGRAM),
                    {QStringLiteral("--recipe"), QString::fromStdString(name), QString::fromStdString(input),
                     QStringLiteral("-o"), QString::fromStdString(output)});
        batch.waitForFinished(kOperationTimeoutMs);
        if (batch.exitCode() != 0) qWarning("%s", batch.readAllStandardError().constData());
        CPicture picture;
        LoadPicture(picture, output);
        return picture;
    }

private slots:
    // Every built-in recipe applied in the editor gives, pixel for pixel, what the command line's run
    // of it gives on the same picture, as one undo step that Undo takes back.
    void everyBuiltInRecipeAppliesAsTheCommandLineRunsIt() {
        PrepareFolders();
        const std::string input = WriteSmallPicture(*m_folder / "small.png");
        CPictureDocument* doc = m_app->Template()->OpenDocumentFile(input);
        QVERIFY(doc);
        const CPicture opening(*doc->GetPicture());
        size_t builtIn = 0;
        for (const SRecipeEntry& entry : FindRecipes(m_folder->Path().string())) {
            if (!entry.builtIn) continue;
            ++builtIn;
            const char* name = entry.name.c_str();
            QVERIFY2(ApplyRecipe(QString::fromStdString(entry.name)).isEmpty(), name);
            WaitForOperation(*doc);
            QVERIFY2(doc->History().Level() == 1, name);
            const CPicture expected = RunBatch(entry.name, input);
            QVERIFY2(expected.IsValid(), name);
            const auto same = SamePixels(*doc->GetPicture(), expected, true);
            QVERIFY2(same, (entry.name + ": " + Describe(same)).c_str());
            doc->OnUndo();
            QVERIFY2(doc->History().Level() == 0, name);
            QVERIFY2(SamePixels(*doc->GetPicture(), opening), name);
        }
        QVERIFY(builtIn >= 8);
    }

    // A recipe that reads but fails on the picture says why, in the preview and when applied, and
    // leaves the picture and its history as they were.
    void aFailingRecipeLeavesPictureAndHistoryUnchanged() {
        PrepareFolders();
        fs::create_directories(m_user_folder);
        std::ofstream(*m_folder / "data/kestrix/recipes/not-a-picture.png") << "plain words, no picture\n";
        std::ofstream(m_user_folder + "/broken.recipe")
            << "title: A frame that is no picture\nsolid-frame --x 2 --y 2\npicture-frame --frame not-a-picture.png\n";
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        Trigger(ID_NEGATIVE);
        WaitForOperation(*doc);
        const CPicture before(*doc->GetPicture());
        const int level = doc->History().Level();

        QString message;
        WhenShown<QMessageBox>([&message](QMessageBox& box) {
            message = box.text();
            box.accept();
        });
        const QString preview = ApplyRecipe(QStringLiteral("broken"));
        WaitForOperation(*doc);
        QTRY_VERIFY(!message.isEmpty());
        QVERIFY2(preview.contains(QStringLiteral("picture-frame")), qPrintable(preview));
        QVERIFY2(message.contains(QStringLiteral("picture-frame")), qPrintable(message));
        QCOMPARE(doc->History().Level(), level);
        QVERIFY(SamePixels(*doc->GetPicture(), before));
    }

    // The tools applied through the windows are listed; the ones checked are written as a recipe of
    // the user's that reads back and makes the same picture; a recipe of that name is replaced only
    // when the user agrees.
    void saveStepsWritesARecipeThatReproducesThePicture() {
        PrepareFolders();
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        const CPicture opening(*doc->GetPicture());
        Trigger(ID_NEGATIVE);
        WaitForOperation(*doc);
        WhenShown<CEffectDialog>([](CEffectDialog& dialog) { dialog.ApplyButton()->click(); });
        Trigger(ID_SOLID_FRAME);
        QCOMPARE(doc->History().Level(), 2);

        const auto save = [&](const std::vector<int>& unchecked) {
            WhenShown<CSaveStepsDialog>([unchecked](CSaveStepsDialog& dialog) {
                QCOMPARE(dialog.Steps()->count(), 2);
                for (const int row : unchecked) dialog.Steps()->item(row)->setCheckState(Qt::Unchecked);
                dialog.NameField()->setText(QStringLiteral("framed negative"));
                dialog.accept();
                if (dialog.isVisible()) dialog.reject();
            });
            Trigger(ID_SAVE_STEPS_AS_RECIPE);
        };
        save({});
        const std::string path = m_user_folder + "/framed negative.recipe";
        SRecipe recipe;
        std::string error;
        QVERIFY2(LoadRecipe(path, m_folder->Path().string(), recipe, error), error.c_str());
        QCOMPARE(recipe.steps.size(), size_t{2});
        CPicture replayed(opening);
        QVERIFY2(RunToolSteps(recipe.steps, replayed, m_app->State().m_settings, {}, error), error.c_str());
        QVERIFY(SamePixels(*doc->GetPicture(), replayed));

        // The same name again: Cancel keeps the file, OK replaces it with the steps checked.
        AnswerNextMessageBox(QMessageBox::Cancel);
        save({0});
        QVERIFY(LoadRecipe(path, m_folder->Path().string(), recipe, error));
        QCOMPARE(recipe.steps.size(), size_t{2});
        AnswerNextMessageBox(QMessageBox::Ok);
        save({0});
        QVERIFY(LoadRecipe(path, m_folder->Path().string(), recipe, error));
        QCOMPARE(recipe.steps.size(), size_t{1});
        QCOMPARE(recipe.steps[0].operation->name, std::string("solid-frame"));
    }

    // A built-in recipe can only be duplicated; the copy is the user's to rename and delete, and a
    // name that is taken is refused.
    void manageRecipesDuplicatesRenamesAndDeletes() {
        PrepareFolders();
        QVERIFY(OpenHopper());
        const std::string copy = m_user_folder + "/mat.recipe", renamed = m_user_folder + "/my mat.recipe";
        const std::string builtIn = FileText((*m_folder / "recipes") + "/white-mat.recipe");
        QVERIFY(!builtIn.empty());
        bool answered = false;
        WhenShown<CManageRecipesDialog>([&](CManageRecipesDialog& dialog) {
            answered = true;
            const auto button = [&dialog](const char* name) {
                return dialog.findChild<QPushButton*>(QLatin1String(name));
            };
            QVERIFY(SelectListed(*dialog.List(), QStringLiteral("white-mat")));
            QVERIFY(!button("rename")->isEnabled() && !button("delete")->isEnabled());
            AnswerNextName(QStringLiteral("mat"));
            dialog.DuplicateSelected();
            QCOMPARE(FileText(copy), builtIn);

            // Taken: the copy stays where it is.
            AnswerNextName(QStringLiteral("mat"));
            AnswerNextMessageBox(QMessageBox::Ok);
            QVERIFY(SelectListed(*dialog.List(), QStringLiteral("mat")));
            QVERIFY(button("rename")->isEnabled());
            dialog.RenameSelected();
            QVERIFY(fs::exists(copy));

            AnswerNextName(QStringLiteral("my mat"));
            dialog.RenameSelected();
            QVERIFY(!fs::exists(copy) && fs::exists(renamed));
            QVERIFY(SelectListed(*dialog.List(), QStringLiteral("my mat")));
            AnswerNextMessageBox(QMessageBox::Ok);
            dialog.DeleteSelected();
            QVERIFY(!fs::exists(renamed));
            dialog.accept();
        });
        Trigger(ID_MANAGE_RECIPES);
        QVERIFY(answered);
    }
};

KESTRIX_EDITOR_TEST(CRecipesTest)
#include "test_recipes.moc"
