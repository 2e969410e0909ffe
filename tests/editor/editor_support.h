#pragma once
// What the editor's test files share: a running application in a scratch folder, answers for the
// modal boxes and dialogs, a host for views shown on their own, and the registry main() runs.
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/image_app.h"
#include "app/main_frame.h"
#include "document/document.h"
#include "document/document_host.h"
#include "platform/command_table.h"
#include "test_support.h"
#include "view/picture_view.h"

// Each test file registers its QtTest classes; main() runs every one.
using CEditorTestFactory = std::function<std::unique_ptr<QObject>()>;
bool RegisterEditorTest(CEditorTestFactory factory);
#define KESTRIX_EDITOR_TEST(Class) \
    static const bool Class##Registered = RegisterEditorTest([] { return std::unique_ptr<QObject>(new Class); });

// Does what the user does in the next dialog of that class once it shows. The answer must close it.
template <typename Dialog>
void WhenShown(std::function<void(Dialog&)> answer) {
    QTimer::singleShot(0, [answer] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) {
                answer(*dialog);
                return;
            }
        WhenShown<Dialog>(answer);
    });
}

// Answers the next message box that shows with the button given.
void AnswerNextMessageBox(QMessageBox::StandardButton button);
// Chooses the file name in the next file dialog that shows and confirms it.
void AnswerNextFileDialog(const QString& path);

// A host for a view shown on its own: it keeps the status panes and forwards updates to the view.
class CRecordingHost : public CDocumentHost {
public:
    CPictureView* m_view = nullptr;
    std::map<int, std::string> m_panes;

    void UpdateAllViews(CPictureDocument&, int hint) override {
        if (m_view) m_view->OnUpdate(hint);
    }
    void SetStatusPane(int pane, const std::string& text) override { m_panes[pane] = text; }
    void ShowMessage(const std::string&) override {}
    bool AskOkCancel(const std::string&) override { return false; }
    bool RunFileDialog(SFileDialogState&) override { return false; }
    bool RunIconDialog(SIconDialogState&) override { return false; }
    CPictureDocument* NewDocument() override { return nullptr; }
    void PostProgress(CPictureDocument&, int) override {}
    void PostOperationFinished(CPictureDocument&) override {}
};

// The whole editor started afresh for every test function, with its profile in a scratch folder.
class CEditorFixture : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<CTempFolder> m_folder;
    std::unique_ptr<CImageApp> m_app;

    CMainFrame& Frame() { return *m_app->MainFrame(); }
    QAction* Action(int id) { return Frame().Commands().Action(id); }
    // The action as a menu shows it: its rule evaluated first.
    QAction* Shown(int id);
    // What a click on the menu item does: the menu has shown it with its rule evaluated.
    void Trigger(int id) { Shown(id)->trigger(); }
    // A 128 x 128 colour picture written by the test, so the editor tests need no outside files.
    CPictureDocument* OpenHopper();

protected slots:
    void init();
    void cleanup();
};
