/*
 * Runs the editor's main window through its commands and checks the menus, status panes,
 * documents, files on disk and settings that result. The first class triggers actions on an
 * application set up by its fixture and reads back the state the user would see. Handlers for
 * message boxes and file dialogs are set before the action that brings them up, because the action
 * does not return until its box is answered. The second class needs no main window: it joins a
 * document, a recording host and a view by hand to check zoom steps, scrolling and the pixel
 * readout.
 */
#include <QLabel>
#include <QScrollBar>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/about_dialog.h"
#include "document/commands.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "kit/kit_file.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"
#include "platform/image_button.h"
#include "view/zoom.h"

class CEditorTest : public CEditorFixture {
    Q_OBJECT

private slots:
    void withoutDocumentOnlyApplicationCommandsRun() {
        QVERIFY(Shown(ID_FILE_OPEN)->isEnabled());
        QVERIFY(Shown(ID_FILE_NEW)->isEnabled());
        for (int id : std::initializer_list<int>{ID_FILE_SAVE_AS, ID_EDIT_UNDO, ID_NEGATIVE, ID_RANDOM_EFFECT,
                                                 ID_VIEW_ZOOM_IN, ID_CLOSE_ALL})
            QVERIFY2(!Shown(id)->isEnabled(), qPrintable(Action(id)->text()));
    }

    // A fresh document has nothing to undo and nothing to save. One effect moves the undo counter
    // from 0 to 1 and enables Save; undoing it brings the counter back to 0 and moves the step to
    // the redo side.
    void rulesAndUndoTextFollowTheHistory() {
        QVERIFY(OpenHopper());
        QCOMPARE(Frame().PaneText(3), QStringLiteral("(128x128x24)  100%"));
        QVERIFY(Shown(ID_FILE_SAVE_AS)->isEnabled());
        QVERIFY(!Shown(ID_FILE_SAVE)->isEnabled());
        QVERIFY(!Shown(ID_CROP)->isEnabled());
        QVERIFY(!Shown(ID_ALPHA_INVERT)->isEnabled());
        QCOMPARE(Shown(ID_EDIT_UNDO)->text(), QStringLiteral("Undo (0)\tCtrl+Z"));

        Trigger(ID_OVAL);
        QCOMPARE(Shown(ID_EDIT_UNDO)->text(), QStringLiteral("Undo (1)\tCtrl+Z"));
        QVERIFY(Shown(ID_FILE_SAVE)->isEnabled());
        QVERIFY(!Shown(ID_EDIT_REDO)->isEnabled());

        Trigger(ID_EDIT_UNDO);
        QCOMPARE(Shown(ID_EDIT_UNDO)->text(), QStringLiteral("Undo (0)\tCtrl+Z"));
        QVERIFY(!Shown(ID_EDIT_UNDO)->isEnabled());
        QVERIFY(Shown(ID_EDIT_REDO)->isEnabled());
    }

    void workerCommandRunsAndReportsItsTime() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        // Taken before the command starts, since the worker replaces the colours it is compared
        // with.
        const RGBQUAD before = doc->GetPicture()->GetPixelColor(0, 0, false);
        Trigger(ID_NEGATIVE);
        // Emptied here so that the text awaited below cannot be a leftover from before this run.
        Frame().SetPaneText(STATUS_PANE_TIME, {});
        // A small picture may be done before the rules are looked at.
        if (doc->IsBusy()) QVERIFY(!Shown(ID_MIRROR)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!doc->IsBusy() && Shown(ID_MIRROR)->isEnabled(), 10000);
        // The worker's end reaches the view, which shows the time taken.
        QTRY_VERIFY(Frame().PaneText(STATUS_PANE_TIME).startsWith("Time (s): "));
        // The negative of a channel is 255 minus its value, so 40 becomes 215. The cast is needed
        // because the subtraction yields an int and QCOMPARE wants the same type on both sides.
        QCOMPARE(doc->GetPicture()->GetPixelColor(0, 0, false).rgbRed, uint8_t(255 - before.rgbRed));
        QCOMPARE(Shown(ID_EDIT_UNDO)->text(), QStringLiteral("Undo (1)\tCtrl+Z"));
    }

    void zoomActionsStopAtTheirLimits() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        QVERIFY(!Shown(ID_VIEW_ZOOM_NORMAL)->isEnabled());
        int steps = 0;
        // The loop ends only because the action is disabled at the limit, so the count of steps
        // tests the limit itself.
        while (Shown(ID_VIEW_ZOOM_IN)->isEnabled()) {
            Trigger(ID_VIEW_ZOOM_IN);
            ++steps;
        }
        // Each step multiplies by 1.5, and 1.5 to the seventh power is 17.0859375. That is 1708.59
        // percent, shown rounded as 1709; the fourth digit takes the place of a padding space in
        // front of 100%.
        QCOMPARE(steps, 7);
        QCOMPARE(doc->GetZoom(), 17.0859375f);
        QCOMPARE(Frame().PaneText(3), QStringLiteral("(128x128x24) 1709%"));

        Trigger(ID_VIEW_ZOOM_NORMAL);
        QCOMPARE(doc->GetZoom(), 1.0f);
        steps = 0;
        while (Shown(ID_VIEW_ZOOM_OUT)->isEnabled()) {
            Trigger(ID_VIEW_ZOOM_OUT);
            ++steps;
        }
        // Six divisions by 1.5 give about 0.0878. The fifth leaves 0.1317, from which one more
        // step is still allowed.
        QCOMPARE(steps, 6);
        QVERIFY(doc->GetZoom() < 0.088f && doc->GetZoom() > 0.087f);

        // The numeric pad's keys are the zoom commands' accelerators.
        Frame().activateWindow();
        // Shortcuts are matched against the active window, so the keys sent below would do nothing
        // before the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QTest::keyClick(Frame().ActiveFrame()->View(), Qt::Key_Slash, Qt::KeypadModifier);
        QCOMPARE(doc->GetZoom(), 1.0f);
        QTest::keyClick(Frame().ActiveFrame()->View(), Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(doc->GetZoom(), 1.5f);

        Trigger(ID_VIEW_STRETCH);
        QVERIFY(Shown(ID_VIEW_STRETCH)->isChecked());
        for (int id : std::initializer_list<int>{ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_NORMAL})
            QVERIFY(!Shown(id)->isEnabled());
        // A stretched picture is fitted to the window, which leaves nothing to scroll; fixed zoom
        // steps have no meaning then and are disabled.
        QCOMPARE(Frame().ActiveFrame()->View()->horizontalScrollBar()->maximum(), 0);
    }

    void closingAChangedPictureAsksAndCancelKeepsIt() {
        QVERIFY(OpenHopper());
        Trigger(ID_CIRCLE);
        AnswerNextMessageBox(QMessageBox::Cancel);
        Trigger(ID_CLOSE_ALL);
        QCOMPARE(m_app->Template()->Frames().size(), size_t(1));
        AnswerNextMessageBox(QMessageBox::No);
        Trigger(ID_CLOSE_ALL);
        // Objects given to deleteLater go when their DeferredDelete event is delivered. No event
        // loop runs between the command and the check, so the events are delivered by hand before
        // the frames are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_app->Template()->Frames().empty());
    }

    void saveAsWritesThePictureAndRetitlesTheDocument() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        Trigger(ID_SQUARE);
        const QString path = QString::fromStdString(*m_folder / "square.png");
        AnswerNextFileDialog(path);
        Trigger(ID_FILE_SAVE_AS);
        QVERIFY(std::filesystem::exists(path.toStdString()));
        QCOMPARE(Frame().ActiveFrame()->windowTitle(), QStringLiteral("square.png"));
        // Saving under the new name leaves no unsaved change, so Save is disabled again.
        QVERIFY(!Shown(ID_FILE_SAVE)->isEnabled());
        const CPicture written = LoadedPicture(path.toStdString());
        QCOMPARE(written.GetWidth(), doc->GetPicture()->GetWidth());
    }

    void unreadableFileOpensNothing() {
        const std::string path = *m_folder / "broken.png";
        { std::ofstream(path) << "not a picture"; }
        AnswerNextMessageBox(QMessageBox::Ok);
        QVERIFY(!m_app->Template()->OpenDocumentFile(path));
        QVERIFY(m_app->Template()->Frames().empty());
    }

    void aFileOfSeveralFramesAsksWhetherToOpenThemAll() {
        const std::string path = *m_folder / "three.gif";
        std::vector<CPicture> frames(3, CPicture(16, 8, 8));
        std::vector<CPicture*> pointers;
        // The pointers are taken once the vector has its final size; growing it afterwards would
        // move the pictures and leave the pointers dangling.
        for (CPicture& frame : frames) pointers.push_back(&frame);
        {
            // The inner block ends the file object's life before the same path is opened for
            // reading.
            CDiskFile file;
            QVERIFY(file.Open(path, "wb"));
            QVERIFY(EncodePictures(file, pointers, FORMAT_GIF, false));
        }
        // Cancel here refuses the other frames, not the file: the document still opens, with one
        // picture.
        AnswerNextMessageBox(QMessageBox::Cancel);
        QVERIFY(m_app->Template()->OpenDocumentFile(path));
        QCOMPARE(m_app->Template()->Frames().size(), size_t(1));

        QString question;
        WhenShown<QMessageBox>([&question](QMessageBox& box) {
            question = box.text();
            box.button(QMessageBox::Ok)->click();
        });
        QVERIFY(m_app->Template()->OpenDocumentFile(path));
        QCOMPARE(question, QStringLiteral("File with 3 images. Read all?"));
        QStringList titles;
        for (CChildFrame* frame : m_app->Template()->Frames()) titles << frame->windowTitle();
        // One window from the first opening and three from the second make four.
        QCOMPARE(titles.size(), 4);
        QVERIFY(titles.contains("three.gif (2)") && titles.contains("three.gif (3)"));
    }

    void aPictureTooLargeForTheMemoryShareOpensOnlyWhenAllowed() {
        // The header of a 30000 x 30000 grey PNG: what the question needs, read before any pixel.
        const std::string path = *m_folder / "large.png";
        {
            std::ofstream file(path, std::ios::binary);
            // The strings carry explicit lengths because the data holds zero bytes, at which a
            // string built from a plain literal would end.
            file << std::string("\x89PNG\r\n\x1a\n", 8)
                 << std::string(
                        "\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x75\x30\x00\x00\x75\x30\x08\x00\x00\x00"
                        "\x00\x43\x4c\xa7\x66",
                        25)
                 << std::string("\x00\x00\x00\x02IDATxx\x00\x00\x00\x00", 14)
                 << std::string("\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82", 12);
        }
        m_app->State().m_settings.m_decode_memory_percent = 1;
        QString question;
        WhenShown<QMessageBox>([&question](QMessageBox& box) {
            question = box.text();
            box.button(QMessageBox::Cancel)->click();
        });
        QVERIFY(!m_app->Template()->OpenDocumentFile(path));
        // One byte for each of 30000 x 30000 pixels is 900,000,000 bytes, or 858.3 MB of 1,048,576
        // bytes; the question states 859.
        QVERIFY2(question.startsWith("The picture is 30000 x 30000 pixels and needs 859 MB of memory, more than 1%"),
                 qPrintable(question));
        QVERIFY(question.endsWith("Open it anyway?"));
        QVERIFY(m_app->Template()->Frames().empty());
    }

    void aboutShowsTheVersionAndClosesWithItsShadedOk() {
        bool shown = false;
        WhenShown<CAboutDialog>([&shown](CAboutDialog& about) {
            QCOMPARE(about.windowTitle(), QStringLiteral("About Kestrix"));
            bool version = false;
            for (const QLabel* label : about.findChildren<QLabel*>()) version |= label->text() == "Kestrix Version 1.2";
            QVERIFY(version);
            auto* ok = about.findChild<CImageButton*>();
            QVERIFY(ok && !ok->icon().isNull());
            // A failed check above leaves the lambda before this line, so the flag also tells
            // whether the checks passed.
            shown = true;
            ok->click();
        });
        Trigger(ID_APP_ABOUT);
        QVERIFY(shown);
    }

    void settingsAreWrittenAtExit() {
        m_app->State().m_settings.m_jpeg_quality = 77;
        m_app->ExitInstance();
        std::ifstream profile(*m_folder / "kestrix.ini");
        // The empty braces make the end-of-stream iterator, so the whole file is read.
        const std::string text((std::istreambuf_iterator<char>(profile)), {});
        QVERIFY(text.find("[Vellumcraft]") != std::string::npos);
        QVERIFY(text.find("m_jpeg_quality=77") != std::string::npos);
    }
};

// A view on its own, for the drawing arithmetic.
class CViewTest : public QObject {
    Q_OBJECT

private slots:
    void zoomStepsAreTheDocumentedOnes() {
        // Powers of 1.5, all exact in a float: the last is 2187/128. At the limit ZoomedIn returns
        // its argument unchanged.
        const float in[] = {1.5f, 2.25f, 3.375f, 5.0625f, 7.59375f, 11.390625f, 17.0859375f};
        float zoom = kNormalZoom;
        for (float expected : in) {
            QVERIFY(CanZoomIn(zoom));
            zoom = ZoomedIn(zoom);
            QCOMPARE(zoom, expected);
        }
        QVERIFY(!CanZoomIn(zoom));
        QCOMPARE(ZoomedIn(zoom), zoom);
        // The limit looks at the zoom before the step: 0.132 may still shrink, to 0.088, while
        // 0.125 may not.
        QVERIFY(CanZoomOut(0.132f));
        QVERIFY(!CanZoomOut(0.125f));
    }

    void scrollPositionIsKeptAcrossZoomAndReadoutNamesThePixel() {
        CAppState app;
        CRecordingHost host;
        CPictureDocument doc(app, host);
        auto picture = std::make_unique<CPicture>(1000, 800, 24);
        // SetPixelColor counts rows from the bottom, so row 799 of 800 is the top one, which the
        // readout below calls y 0. RGBQUAD lists blue first, the readout red first.
        picture->SetPixelColor(0, 799, RGBQUAD{30, 20, 10, 0});  // top-left: blue 30, green 20, red 10
        doc.SetPicture(std::move(picture));
        // Declared after the document it points to, so that it is destroyed before it.
        CPictureView view(&doc, nullptr);
        host.m_view = &view;
        view.resize(600, 400);
        view.show();

        doc.SetZoom(1.5f);
        view.OnUpdate(HINT_REFIT);
        view.horizontalScrollBar()->setValue(300);
        doc.SetZoom(2.25f);
        view.OnUpdate(HINT_REFIT);
        // The pixel at the left edge stays put: 300 / 1.5 is column 200, and 200 x 2.25 is 450.
        QCOMPARE(view.horizontalScrollBar()->value(), 450);

        view.horizontalScrollBar()->setValue(0);
        view.verticalScrollBar()->setValue(0);
        QCOMPARE(view.PixelReadout(QPoint(0, 0)), QStringLiteral("x: 0 y: 0  idx: 0  RGBA: (10, 20, 30, 0)"));
        // At 0.1 the picture is 100 x 80 on the screen, so the point (150, 10) lies off it. The
        // readout is then a single space, not an empty string.
        doc.SetZoom(0.1f);
        view.OnUpdate(HINT_REFIT);
        QCOMPARE(view.PixelReadout(QPoint(150, 10)), QStringLiteral(" "));

        view.OnOperationProgress(42);
        QCOMPARE(host.m_panes[STATUS_PANE_TIME], std::string("42 %"));
    }
};

KESTRIX_EDITOR_TEST(CEditorTest)
KESTRIX_EDITOR_TEST(CViewTest)

#include "test_editor.moc"
