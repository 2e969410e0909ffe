// The picture windows as a new user meets them: their size within the workspace, their refit when the
// picture changes size, the main window's title and the status panes.
#include <QAbstractButton>
#include <QClipboard>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionTitleBar>
#include <QtTest>
#include <algorithm>
#include <fstream>
#include <map>

#include "app/editor_arguments.h"
#include "app/new_picture_dialog.h"
#include "catalogue/tools.h"
#include "document/command_dispatch.h"
#include "document/commands.h"
#include "document/effect_session.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "platform/child_frame.h"
#include "platform/colour_button.h"
#include "platform/doc_template.h"
#include "platform/unsaved_pictures_dialog.h"
#include "support/metadata_fixtures.h"

// Drives the editor's picture windows through the running application: each test slot opens
// pictures from files in the fixture's folder, or makes them by command, then reads back frame
// geometry, titles, pane texts and stored pixels. Commands go through Trigger or simulated keys,
// so the menu and shortcut wiring is tested along with the result. A dialog blocks the command
// that opens it, so its answer has to be armed before that command runs. Titles, panes and scroll
// bars may settle a little later, which is why many checks wait with QTRY. Tests that count frames
// after a close first deliver the pending deferred deletes.
class CWindowTest : public CEditorFixture {
    Q_OBJECT

    // The frame lies wholly inside the workspace's visible area, which shows no scroll bar of its own.
    void VerifyInsideWorkspace(const CChildFrame& frame) {
        // A failed check here leaves this helper alone: the test is recorded as failed, but the
        // calling slot carries on with its next statement.
        QMdiArea* area = Frame().Area();
        // Pending resize and layout events have to be handled first, or the geometry read below
        // could be that of a window still being fitted.
        QCoreApplication::processEvents();
        const QRect visible = area->viewport()->rect();
        QVERIFY2(visible.contains(frame.geometry()), qPrintable(QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
                                                                    .arg(frame.x())
                                                                    .arg(frame.y())
                                                                    .arg(frame.width())
                                                                    .arg(frame.height())
                                                                    .arg(visible.width())
                                                                    .arg(visible.height())));
        QVERIFY(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible());
    }

    // Saves a blank 24-bit picture as PNG and opens it from there, so the document starts with a
    // file behind it and takes its title from name. Returns null when saving or opening fails, so
    // callers wrap the call in QVERIFY. Names must differ within a test, as a second picture of
    // the same name would overwrite the first file.
    CPictureDocument* OpenPicture(const char* name, uint32_t width, uint32_t height) {
        const std::string path = *m_folder / name;
        CPicture picture(width, height, 24);
        if (!SavePicture(picture, path, FORMAT_PNG)) return nullptr;
        return m_app->Template()->OpenDocumentFile(path);
    }

    // Reads the titles in row order. They are copied out as strings, so a test can compare them
    // after the dialog has gone.
    static QStringList ListedPictures(CUnsavedPicturesDialog& dialog) {
        QStringList titles;
        const auto* list = dialog.findChild<QListWidget*>(QStringLiteral("unsavedPictures"));
        for (int row = 0; row < list->count(); ++row) titles << list->item(row)->text();
        return titles;
    }

private slots:
    // Help, Version and Error leave the file list empty even when files were given, and an option
    // counts wherever it stands: "a.jpg" followed by "-h" is still Help. After "--" everything is
    // a file, so "--help" there is a file name. A lone "-" is a file as well.
    void eachArgumentOfTheCommandLineIsOneFile() {
        using EAction = SEditorArguments::EAction;
        const struct {
            QStringList arguments;
            EAction action;
            QStringList files;
        } cases[] = {
            {{}, EAction::Run, {}},
            {{"a.jpg", "my photo.png"}, EAction::Run, {"a.jpg", "my photo.png"}},
            {{"--help", "a.jpg"}, EAction::Help, {}},
            {{"a.jpg", "-h"}, EAction::Help, {}},
            {{"--version"}, EAction::Version, {}},
            {{"--", "-dash.png", "--help"}, EAction::Run, {"-dash.png", "--help"}},
            {{"-"}, EAction::Run, {"-"}},
            {{"--colour", "a.jpg"}, EAction::Error, {}},
        };
        for (const auto& test : cases) {
            const SEditorArguments parsed = ParseEditorArguments(test.arguments);
            QCOMPARE(parsed.action, test.action);
            QCOMPARE(parsed.files, test.files);
            // The error text has to be filled for the Error action and empty for the others, so a
            // caller can rely on either one.
            QCOMPARE(parsed.error.isEmpty(), test.action != EAction::Error);
        }
    }

    void everyFileOfTheCommandLineOpensInAWindowOfItsOwn() {
        QVERIFY(OpenPicture("a.png", 30, 20));
        QVERIFY(OpenPicture("with blank.png", 40, 10));
        // The two pictures were opened just to get their files written. Their windows must go
        // before the application is replaced, so that the titles collected later come from the
        // command line alone.
        for (CChildFrame* frame : m_app->Template()->Frames()) frame->Discard();
        // A null receiver means every object: the discarded frames are deleted now, while the
        // application they belong to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The new application is constructed before the assignment destroys the old one, so both
        // exist for a moment.
        m_app = std::make_unique<CImageApp>(*m_folder / "kestrix.ini", m_folder->Path().string());
        const QString folder = QString::fromStdString(m_folder->Path().string());
        // The second path contains a blank and must arrive as one file, not be split into "with"
        // and "blank.png".
        m_app->InitInstance({folder + "/a.png", folder + "/with blank.png"});
        QStringList titles;
        for (CChildFrame* frame : m_app->Template()->Frames())
            titles << QString::fromStdString(frame->Document().GetTitle());
        // Sorted so that the check doesn't depend on the order in which the template keeps its
        // frames.
        titles.sort();
        QCOMPARE(titles, (QStringList{"a.png", "with blank.png"}));
    }

    // A picture that was never written to a file is lost when it closes: it counts as unsaved, and
    // several such pictures are asked about once, in a list.
    void closeAndZoomAnswerTheKeysOfAnyKeyboard() {
        CPictureDocument* doc = OpenPicture("keys.png", 200, 100);
        QVERIFY(doc);
        Frame().activateWindow();
        // Qt matches shortcuts against the active window, so the key presses below would go
        // unanswered before activation has finished.
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QWidget* view = Frame().ActiveFrame()->View();
        // Ctrl with the plain equals key, without Shift, has to zoom in as Ctrl++ does: one step
        // leads from 1.0 to 1.5.
        QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(doc->GetZoom(), 1.5f);
        QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(doc->GetZoom(), 1.0f);
        QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
        QVERIFY(doc->GetZoom() < 1.0f);
        // The menu names the keys a laptop has.
        QVERIFY(Shown(ID_VIEW_ZOOM_IN)->text().endsWith(QStringLiteral("\tCtrl++")));
        for (const QKeySequence& close : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)})
            QVERIFY(Action(ID_FILE_CLOSE)->shortcuts().contains(close));
        QVERIFY(OpenPicture("second.png", 50, 50));
        // The second window has just become active and the command's state may follow only after
        // some events, so the key press waits until closing is possible.
        QTRY_VERIFY(Action(ID_FILE_CLOSE)->isEnabled());
        QTest::keyClick(Frame().ActiveFrame()->View(), Qt::Key_W, Qt::ControlModifier);
        // The closed frame is deleted later, not within the key press. Without this the count
        // below could still include it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_app->Template()->Frames().size(), size_t(1));
        QCOMPARE(Frame().ActiveFrame()->Document().GetTitle(), std::string("keys.png"));
    }

    // Each entry is numbered, with the number as its access key. An ampersand in a title is
    // doubled, because a single one would be taken as a key marker: "first & last.png" becomes "&1
    // first && last.png". The active window's entry is checked.
    void theWindowMenuListsTheOpenPicturesAndSwitchesToOne() {
        QVERIFY(OpenPicture("first & last.png", 60, 40));
        QVERIFY(OpenPicture("second.png", 60, 40));
        QMenu* window = nullptr;
        for (QAction* action : Frame().menuBar()->actions())
            if (action->text() == QStringLiteral("&Window")) window = action->menu();
        QVERIFY(window);
        // Emitting the signal makes the menu fill its list without popping up, which would need a
        // real menu on screen.
        QMetaObject::invokeMethod(window, "aboutToShow");
        QStringList listed;
        QAction* first = nullptr;
        for (QAction* action : window->actions())
            if (action->isCheckable()) {
                // The window entries are told from the menu's fixed commands by being checkable.
                // The star added here marks the checked one, so order, text and check mark are
                // compared in one go.
                listed << action->text() + (action->isChecked() ? QStringLiteral(" *") : QString());
                if (!first) first = action;
            }
        QCOMPARE(listed, (QStringList{"&1 first && last.png", "&2 second.png *"}));
        first->trigger();
        QCOMPARE(Frame().ActiveFrame()->Document().GetTitle(), std::string("first & last.png"));
        // Opened again, the menu lists each window once.
        QMetaObject::invokeMethod(window, "aboutToShow");
        const QList<QAction*> again = window->actions();
        // Two again, not four: filling the menu anew has to replace the earlier window entries
        // instead of adding to them.
        QCOMPARE(std::count_if(again.begin(), again.end(), [](QAction* action) { return action->isCheckable(); }), 2);
    }

    void cascadeKeepsTheSizesThatFit() {
        // A known workspace size makes the two cases differ: the 300 x 200 picture fits easily,
        // while the one 2000 wide can't be shown whole.
        Frame().Area()->resize(1000, 700);
        QVERIFY(OpenPicture("small.png", 300, 200));
        QVERIFY(OpenPicture("wide.png", 2000, 300));
        // Sizes are kept by title because the cascade may reorder the frames. This needs the
        // titles to be distinct.
        std::map<std::string, QSize> before;
        for (CChildFrame* frame : m_app->Template()->Frames()) before[frame->Document().GetTitle()] = frame->size();
        Trigger(ID_WINDOW_CASCADE);
        const QRect room = Frame().Area()->viewport()->rect();
        for (CChildFrame* frame : m_app->Template()->Frames()) {
            QVERIFY(room.contains(frame->geometry()));
            // A frame keeps its size unless it would reach past the right or bottom edge from its
            // new place. In a room of 1000 x 700, a frame at 30,30 may be at most 970 x 670, each
            // direction being limited on its own.
            QCOMPARE(frame->size(),
                     before[frame->Document().GetTitle()].boundedTo(room.size() - QSize(frame->x(), frame->y())));
        }
    }

    // An 8 x 8 picture is far narrower than a title bar, so the frame has to be wider than its
    // content. The test asks the style where it would put the title bar's parts at the frame's
    // actual width.
    void aTinyPictureKeepsATitleBarWithItsButtons() {
        CPictureDocument* doc = OpenPicture("tiny.png", 8, 8);
        QVERIFY(doc);
        CChildFrame* frame = Frame().ActiveFrame();
        QStyleOptionTitleBar bar;
        bar.initFrom(frame);
        bar.rect = QRect(0, 0, frame->width(), frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame));
        // The style lays out just the parts these flags ask for. Without the minimise and maximise
        // hint there would be no such button to place.
        bar.titleBarFlags = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint;
        bar.subControls = QStyle::SC_All;
        const auto place = [&](QStyle::SubControl control) {
            return frame->style()->subControlRect(QStyle::CC_TitleBar, &bar, control, frame);
        };
        QVERIFY(bar.rect.contains(place(QStyle::SC_TitleBarCloseButton)));
        QVERIFY(bar.rect.contains(place(QStyle::SC_TitleBarMinButton)));
        // Beside the buttons, at least four average characters of the title must stay visible.
        QVERIFY(place(QStyle::SC_TitleBarLabel).width() >= frame->fontMetrics().averageCharWidth() * 4);
    }

    void picturesOnlyInMemoryAreAskedAboutTogether() {
        QVERIFY(OpenHopper());
        // Three copies and the picture from the file make four windows, but only the copies have
        // no file, so the list further down holds three.
        for (int copy = 0; copy < 3; ++copy) Trigger(ID_DUPLICATE);
        QCOMPARE(m_app->Template()->Frames().size(), size_t{4});

        QStringList listed;
        // Cancelling must stop the whole command: no window may close, not even that of the
        // picture that has its file.
        WhenShown<CUnsavedPicturesDialog>([&](CUnsavedPicturesDialog& dialog) {
            listed = ListedPictures(dialog);
            dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        });
        Trigger(ID_CLOSE_ALL);
        QCOMPARE(listed.size(), 3);
        QVERIFY(listed.first().startsWith(QStringLiteral("Copy ")));
        QCOMPARE(m_app->Template()->Frames().size(), size_t{4});

        // Only the first is kept: it is saved through its dialog, the others are given up.
        const std::string kept = *m_folder / "kept.png";
        QString saveText;
        WhenShown<CUnsavedPicturesDialog>([&](CUnsavedPicturesDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("unsavedPictures"));
            // The rows start out checked, so clearing rows 1 and 2 leaves row 0 as the one to
            // save. The caption is read after that, since it has to speak of a selection.
            list->item(1)->setCheckState(Qt::Unchecked);
            list->item(2)->setCheckState(Qt::Unchecked);
            auto* save = dialog.findChild<QPushButton*>(QStringLiteral("save"));
            saveText = save->text();
            // Must come before the click, because the click leads to the file dialog and doesn't
            // return until that has been answered.
            AnswerNextFileDialog(QString::fromStdString(kept));
            save->click();
        });
        Trigger(ID_CLOSE_ALL);
        QCOMPARE(saveText, QStringLiteral("Save Selected"));
        // Loading the file shows that it was really written, not just that the windows closed.
        QVERIFY(LoadedPicture(kept).IsValid());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_app->Template()->Frames().empty());
    }

    void aSinglePictureOnlyInMemoryIsAskedAboutAsItsWindowCloses() {
        QVERIFY(OpenHopper());
        // An unchanged picture from a file closes without a question.
        Trigger(ID_DUPLICATE);
        // Save is enabled though nothing was edited, since the copy has never been written to a
        // file.
        QVERIFY(Shown(ID_FILE_SAVE)->isEnabled());
        CChildFrame* copy = Frame().ActiveFrame();
        AnswerNextMessageBox(QMessageBox::Cancel);
        // Cancel makes the window refuse to close, so close() returns false and the same pointer
        // can be used again. No gives the copy up and lets it go.
        QVERIFY(!copy->close());
        AnswerNextMessageBox(QMessageBox::No);
        QVERIFY(copy->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_app->Template()->Frames().size(), size_t{1});
    }

    // A command the kit refuses says why and costs no place in the history.
    void aFailedOperationSaysWhyAndRecordsNothing() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        QString told;
        WhenShown<QMessageBox>([&told](QMessageBox& box) {
            told = box.text();
            box.accept();
        });
        // A true result means the operation was started, not that it succeeded. The refusal
        // arrives afterwards in a message box, so told has to outlive this call.
        QVERIFY(StartToolOperation(*doc, *FindTool("resize"), {{"width", 100000L}, {"height", 100000L}}));
        QTRY_VERIFY(!told.isEmpty());
        // The picture must be untouched: still 128 wide, with the history at level 0 and therefore
        // nothing to undo.
        QCOMPARE(doc->GetPicture()->GetWidth(), 128u);
        QCOMPARE(doc->History().Level(), 0);
        QVERIFY(!Shown(ID_EDIT_UNDO)->isEnabled());
    }

    void largePictureAndHighZoomKeepTheWindowInsideTheWorkspace() {
        QVERIFY(OpenPicture("large.png", 3000, 2000));
        VerifyInsideWorkspace(*Frame().ActiveFrame());

        // The zoom command disables itself at the highest zoom, and that is what ends the loop
        // below.
        CPictureDocument* small = OpenHopper();
        QVERIFY(small);
        while (Shown(ID_VIEW_ZOOM_IN)->isEnabled()) Trigger(ID_VIEW_ZOOM_IN);
        VerifyInsideWorkspace(*Frame().ActiveFrame());
        // The picture no longer fits, so the view scrolls inside its window.
        QVERIFY(Frame().ActiveFrame()->View()->horizontalScrollBar()->maximum() > 0);
    }

    void aPictureThatChangesSizeRefitsItsWindow() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        CChildFrame* frame = Frame().ActiveFrame();
        // The viewport is measured rather than the frame, as it is the area the picture is drawn
        // in, without borders and title bar.
        const QSize before = frame->View()->viewport()->size();
        // As wide as the picture, or as the title bar needs.
        QCOMPARE(before.height(), 128);
        // The frame's width less the viewport's is what the borders take. Taken from the minimum
        // frame width, that gives the narrowest viewport: with a minimum of 150 and borders of 10,
        // it would be 140 wide instead of 128.
        QCOMPARE(before.width(), std::max(128, frame->minimumWidth() - (frame->width() - before.width())));
        // An effect that puts a border around the picture replaces it and asks only for a repaint.
        const auto enlarge = [](CPicture& source, std::unique_ptr<CPicture>& output) {
            // The 128 x 128 picture grows to 188 x 168, the viewport size expected below.
            output = std::make_unique<CPicture>(source.GetWidth() + 60, source.GetHeight() + 40, 24);
            return CEffectResult::Done();
        };
        QVERIFY(RunDirectEffect(*doc, enlarge));
        // The view's scroll bars go once the frame has its new size.
        QTRY_COMPARE(frame->View()->viewport()->size(), QSize(188, 168));
        QCOMPARE(frame->View()->horizontalScrollBar()->maximum(), 0);
        // Undo brings back the smaller picture, and the window has to shrink with it to exactly
        // its earlier size.
        Trigger(ID_EDIT_UNDO);
        QTRY_COMPARE(frame->View()->viewport()->size(), before);
    }

    void aDocumentWithoutAPictureGetsAWindowAPictureCouldAppearIn() {
        // A document still waiting for its picture, as a download's is.
        QVERIFY(m_app->Template()->OpenDocumentFile({}));
        // With no picture to take a size from, the window must still offer at least 320 x 240.
        CChildFrame* frame = Frame().ActiveFrame();
        QVERIFY(frame && !frame->Document().HasPicture());
        QVERIFY2(frame->View()->viewport()->width() >= 320 && frame->View()->viewport()->height() >= 240,
                 qPrintable(QStringLiteral("%1x%2")
                                .arg(frame->View()->viewport()->width())
                                .arg(frame->View()->viewport()->height())));
    }

    void fileNewMakesThePictureAskedFor() {
        // The size suggested for a new picture follows an image on the clipboard, 123 x 45 here.
        // Once the clipboard is empty, the width falls back to 800.
        QGuiApplication::clipboard()->setImage(QImage(123, 45, QImage::Format_RGB32));
        QCOMPARE(SuggestedNewPicture().width, 123u);
        QCOMPARE(SuggestedNewPicture().height, 45u);
        QGuiApplication::clipboard()->clear();
        QCOMPARE(SuggestedNewPicture().width, 800u);

        // A rejected dialog must leave no window behind. It uses up no number either, as the
        // picture made next is still "Untitled 1".
        WhenShown<CNewPictureDialog>([](CNewPictureDialog& dialog) { dialog.reject(); });
        Trigger(ID_FILE_NEW);
        QVERIFY(m_app->Template()->Frames().empty());
        WhenShown<CNewPictureDialog>([](CNewPictureDialog& dialog) {
            dialog.findChild<QSpinBox*>(QStringLiteral("width"))->setValue(320);
            dialog.findChild<QSpinBox*>(QStringLiteral("height"))->setValue(200);
            dialog.findChild<CColorButton*>(QStringLiteral("background"))->SetColour(RGB(10, 20, 30));
            dialog.accept();
        });
        Trigger(ID_FILE_NEW);
        CPictureDocument* doc = Frame().ActiveDocument();
        QVERIFY(doc && doc->HasPicture());
        QCOMPARE(doc->GetTitle(), std::string("Untitled 1"));
        QCOMPARE(doc->GetPicture()->GetWidth(), 320u);
        QCOMPARE(doc->GetPicture()->GetHeight(), 200u);
        // RGBQUAD stores blue first, so RGB(10, 20, 30) reads back as 30, 20, 10. Two opposite
        // corners are compared to see that the background reaches across the picture.
        QCOMPARE(doc->GetPicture()->GetPixelColor(319, 199, false), (RGBQUAD{30, 20, 10, 0}));
        QCOMPARE(doc->GetPicture()->GetPixelColor(0, 0, false), (RGBQUAD{30, 20, 10, 0}));
        // A picture that exists only in memory can be saved, and the status bar describes it.
        QVERIFY(Shown(ID_FILE_SAVE)->isEnabled());
        QVERIFY(Frame().PaneText(STATUS_PANE_SIZE).contains(QStringLiteral("320x200x24")));
    }

    void anUnreadableFileNeverShowsAWindow() {
        // The stream that writes this file is a temporary, closed at the end of its statement, so
        // the text is on disk before the file is opened.
        const std::string path = *m_folder / "broken.png";
        { std::ofstream(path) << "not a picture"; }
        // Starts as true so that the test also fails when no message box appears. The handler
        // clears it and then sets it again if a frame is visible.
        bool windowShown = true;
        WhenShown<QMessageBox>([this, &windowShown](QMessageBox& box) {
            windowShown = false;
            // A frame may already exist while the message is up, provided it is still hidden.
            for (CChildFrame* frame : m_app->Template()->Frames()) windowShown |= !frame->isHidden();
            box.button(QMessageBox::Ok)->click();
        });
        QVERIFY(!m_app->Template()->OpenDocumentFile(path));
        QVERIFY(!windowShown);
        QVERIFY(m_app->Template()->Frames().empty());
    }

    void theMainWindowNamesTheActiveDocumentAndThePanesFollowIt() {
        QCOMPARE(Frame().windowTitle(), QStringLiteral("Kestrix"));
        QVERIFY(OpenPicture("wide.png", 200, 100));
        QTRY_COMPARE(Frame().windowTitle(), QStringLiteral("Kestrix - wide.png"));
        // Kept so that this window can be activated again after another has taken its place.
        CChildFrame* wide = Frame().ActiveFrame();
        QVERIFY(OpenHopper());
        QTRY_COMPARE(Frame().windowTitle(), QStringLiteral("Kestrix - hopper.png"));
        QCOMPARE(Frame().PaneText(STATUS_PANE_SIZE), QStringLiteral("(128x128x24)  100%"));

        // Save As retitles the document, and the main window with it.
        AnswerNextFileDialog(QString::fromStdString(*m_folder / "renamed.png"));
        Trigger(ID_FILE_SAVE_AS);
        QTRY_COMPARE(Frame().windowTitle(), QStringLiteral("Kestrix - renamed.png"));

        // Switching windows has to bring back this document's own title and size, though the other
        // was the last to be opened and renamed.
        Frame().Area()->setActiveSubWindow(wide);
        QTRY_COMPARE(Frame().windowTitle(), QStringLiteral("Kestrix - wide.png"));
        // Maximised, the document is named once, as a maximised window names it.
        wide->showMaximized();
        QTRY_COMPARE(Frame().windowTitle(), QStringLiteral("Kestrix - [wide.png]"));
        wide->showNormal();
        QTRY_COMPARE(Frame().windowTitle(), QStringLiteral("Kestrix - wide.png"));
        QCOMPARE(Frame().PaneText(STATUS_PANE_SIZE), QStringLiteral("(200x100x24)  100%"));

        // A thumbnail is written without the size pane taking its size.
        m_app->State().m_settings.m_thumbnail_width = 20;
        // 20 x 10 has the same proportions as the 200 x 100 picture, so the thumbnail can be
        // exactly 20 wide.
        m_app->State().m_settings.m_thumbnail_height = 10;
        const std::string thumbnail = *m_folder / "tn_wide.png";
        AnswerNextFileDialog(QString::fromStdString(thumbnail));
        Trigger(ID_CREATE_THUMBNAIL);
        QCOMPARE(LoadedPicture(thumbnail).GetWidth(), 20u);
        QCOMPARE(Frame().PaneText(STATUS_PANE_SIZE), QStringLiteral("(200x100x24)  100%"));

        // Gives the first pane some text, so that closing the last picture has something to clear
        // there.
        Frame().SetPaneText(0, QStringLiteral("x: 1 y: 2"));
        Trigger(ID_CLOSE_ALL);
        QTRY_COMPARE(Frame().windowTitle(), QStringLiteral("Kestrix"));
        // With no picture left, the panes must not go on describing the one that was closed.
        for (const int pane : {0, STATUS_PANE_TIME, STATUS_PANE_SIZE, STATUS_PANE_PROFILE})
            QTRY_COMPARE(Frame().PaneText(pane), QString());
    }

    // A picture with a colour profile is shown converted to the display's colours: pure red in a
    // profile whose red is sRGB's green shows green, while the pixels stay red. The status bar
    // names the active picture's profile.
    void aPictureIsShownInItsProfilesColours() {
        // Writes a red 64 x 48 picture with the given profile and opens it from the file, so the
        // profile has to survive both saving and loading. An empty profile stands for none. The
        // result is null if either step fails.
        const auto openRed = [this](const char* name, const std::vector<uint8_t>& profile) {
            const std::string path = *m_folder / name;
            CPicture red(64, 48, 24);
            for (uint32_t y = 0; y < 48; ++y)
                for (uint32_t x = 0; x < 64; ++x) red.SetPixelColor(x, y, RGB(255, 0, 0));
            red.SetMetadata({{}, {}, profile});
            return SavePicture(red, path, FORMAT_PNG) ? m_app->Template()->OpenDocumentFile(path) : nullptr;
        };
        CPictureDocument* plain = openRed("plain.png", {});
        QVERIFY(plain);
        CChildFrame* plainFrame = Frame().ActiveFrame();
        // Without a profile the colour must come through exactly. The point 32,24 is the middle of
        // the picture.
        QCOMPARE(plainFrame->View()->viewport()->grab().toImage().pixel(32, 24), qRgb(255, 0, 0));
        QCOMPARE(Frame().PaneText(STATUS_PANE_PROFILE), QString());

        CPictureDocument* swapped = openRed("swapped.png", SwappedRedGreenProfile());
        QVERIFY(swapped);
        // Limits are used here rather than an exact green, since a conversion between profiles may
        // round or shift the values slightly.
        const QColor shown = Frame().ActiveFrame()->View()->viewport()->grab().toImage().pixelColor(32, 24);
        QVERIFY2(shown.green() > 200 && shown.red() < 60, qPrintable(shown.name()));
        // The conversion is for display alone: the document's own pixel must still be pure red.
        QCOMPARE(swapped->GetPicture()->GetPixelColor(32, 24, false), RGBtoRGBQUAD(RGB(255, 0, 0)));
        QTRY_COMPARE(Frame().PaneText(STATUS_PANE_PROFILE), QStringLiteral("Red Green Swapped"));

        // Going back to the picture without a profile has to empty the pane, not leave the other
        // picture's profile name standing.
        Frame().Area()->setActiveSubWindow(plainFrame);
        QTRY_COMPARE(Frame().PaneText(STATUS_PANE_PROFILE), QString());
    }
};

// The test class is declared in a source file, not a header, so the code moc generates for its
// Q_OBJECT has to be included after it, as below.
KESTRIX_EDITOR_TEST(CWindowTest)

#include "test_windows.moc"
