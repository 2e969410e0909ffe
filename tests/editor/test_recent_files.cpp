/*
 * Checks the recent files list through the editor's menu entries, the list object itself and the
 * profile file. Opening or saving puts a path at the front, the profile carries the list from one
 * CImageApp to the next, and an entry that fails to open leaves the list. Most cases start by
 * opening hopper.png in the scratch folder; the shortening of long paths is tested on a list of
 * its own.
 */
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "catalogue/profile.h"
#include "document/commands.h"
#include "editor_support.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"

class CRecentFilesTest : public CEditorFixture {
    Q_OBJECT

    QAction* Entry(int index) { return Shown(CRecentFileList::kFirstId + index); }

private slots:
    void emptyListShowsOneDisabledEntry() {
        QCOMPARE(Entry(0)->text(), QStringLiteral("Recent File"));
        QVERIFY(!Entry(0)->isEnabled());
        // The first entry stays visible as a placeholder, while the unused ones after it are
        // hidden.
        QVERIFY(Entry(0)->isVisible());
        QVERIFY(!Entry(1)->isVisible());
    }

    void openedAndSavedFilesComeFirstAndSurviveARestart() {
        QVERIFY(OpenHopper());
        const std::string hopper = *m_folder / "hopper.png";
        QCOMPARE(m_app->RecentFiles().Files(), std::vector<std::string>{hopper});
        QVERIFY(Entry(0)->isEnabled());
        QVERIFY(Entry(0)->text().startsWith("&1 ") && Entry(0)->text().endsWith("hopper.png"));

        const QString copy = QString::fromStdString(*m_folder / "copy.png");
        AnswerNextFileDialog(copy);
        Trigger(ID_FILE_SAVE_AS);
        QCOMPARE(m_app->RecentFiles().Files(), (std::vector<std::string>{copy.toStdString(), hopper}));
        // Opening an entry again moves it up instead of listing it twice.
        QVERIFY(m_app->Template()->OpenDocumentFile(hopper));
        QCOMPARE(m_app->RecentFiles().Files(), (std::vector<std::string>{hopper, copy.toStdString()}));

        m_app->ExitInstance();
        CProfile profile;
        QCOMPARE(profile.Load(*m_folder / "kestrix.ini"), CProfile::LoadResult::Read);
        QCOMPARE(profile.Get("Recent File List", "File1").value_or(""), hopper);
        QVERIFY(profile.Get("Vellumcraft", "m_jpeg_quality").has_value());

        // A restart reads the list back.
        for (CChildFrame* frame : m_app->Template()->Frames()) frame->Discard();
        // Runs pending deleteLater() calls now, while the old m_app still exists. The assignment
        // below builds the new program before it destroys the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app = std::make_unique<CImageApp>(*m_folder / "kestrix.ini", m_folder->Path().string());
        m_app->InitInstance({});
        QCOMPARE(m_app->RecentFiles().Files().size(), size_t(2));
    }

    void anEntryThatNoLongerOpensIsDropped() {
        QVERIFY(OpenHopper());
        const std::string gone = *m_folder / "gone.png";
        std::filesystem::copy_file(*m_folder / "hopper.png", gone);
        QVERIFY(m_app->Template()->OpenDocumentFile(gone));
        std::filesystem::remove(gone);
        AnswerNextMessageBox(QMessageBox::Ok);
        // The file opened last is the first entry, so this picks the deleted gone.png. The answer
        // to the message box is set up beforehand because the box appears during the command.
        Trigger(CRecentFileList::kFirstId);
        QCOMPARE(m_app->RecentFiles().Files(), std::vector<std::string>{*m_folder / "hopper.png"});
        QVERIFY(!Entry(1)->isVisible());
    }

    void longPathsAreShortenedAndAmpersandsShown() {
        CRecentFileList list([](const std::string&) { return true; });
        list.Add("/data/" + std::string(80, 'x') + "/a&b.png");
        const QString text = QString::fromStdString(list.MenuText(0));
        // "&1 " takes 3 characters and the doubled ampersand adds 1 to the 60 allowed for the
        // path, which makes 64; the full path has 94.
        QVERIFY(text.size() <= 3 + 60 + 1);
        QVERIFY(text.contains("..."));
        QVERIFY(text.endsWith("a&&b.png"));
    }
};

KESTRIX_EDITOR_TEST(CRecentFilesTest)

#include "test_recent_files.moc"
