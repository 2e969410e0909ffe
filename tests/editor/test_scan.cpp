// Scanning through SANE's test backend, enabled for these tests alone by their own configuration
// folder: device choice, one page in colour and in grey, the document feeder, Cancel, and the
// messages for a missing library and a missing scanner.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "acquire/acquire_commands.h"
#include "acquire/scan_dialog.h"
#include "acquire/source_dialog.h"
#include "editor_support.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"

namespace {

// Collects messages in order, so that a test can compare them instead of answering message boxes.
class CMessageHost : public CRecordingHost {
public:
    std::vector<std::string> m_messages;
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
};

// Selects an entry by its exact text, so the strings must match what the backend offers. A failed
// check leaves only this helper, and the caller goes on.
void Choose(QWidget& dialog, const char* name, const QString& text) {
    auto* box = dialog.findChild<QComboBox*>(name);
    QVERIFY2(box, name);
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

// A single pixel with unequal channels is enough to make the picture count as coloured.
bool IsGrey(const CPicture& picture) {
    for (long y = 0; y < long(picture.GetHeight()); ++y)
        for (long x = 0; x < long(picture.GetWidth()); ++x) {
            const RGBQUAD p = picture.GetPixelColor(x, y, false);
            if (p.rgbRed != p.rgbGreen || p.rgbGreen != p.rgbBlue) return false;
        }
    return true;
}

}  // namespace

class CScanTest : public CEditorFixture {
    Q_OBJECT
    std::unique_ptr<CTempFolder> m_sane_config;

    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it. Earlier contents are replaced.
    void WriteBackends(const char* backends) { std::ofstream(*m_sane_config / "dll.conf") << backends; }
    // The tests compare titles by position, so they rely on the frames being listed in the order
    // the pages arrived. The pointers stay owned by the editor.
    std::vector<CPictureDocument*> Documents() {
        std::vector<CPictureDocument*> docs;
        for (CChildFrame* frame : m_app->Template()->Frames()) docs.push_back(&frame->Document());
        return docs;
    }
    // Sets up the next scan dialog (small and fast pages) and starts the scan.
    void ScanWhenShown(std::function<void(CScanDialog&)> setUp) {
        // The handler runs later, when the command opens the dialog, so it keeps its own copy of
        // setUp. Call this before Trigger.
        WhenShown<CScanDialog>([setUp](CScanDialog& dialog) {
            setUp(dialog);
            dialog.findChild<QDoubleSpinBox*>("resolution")->setValue(25);
            Choose(dialog, "test-picture", "Color pattern");
            dialog.accept();
        });
    }

private slots:
    void init() {
        m_sane_config = std::make_unique<CTempFolder>();
        // With "test" as the one name in dll.conf, SANE loads no other backend, and scanners
        // attached to the machine cannot change the results.
        WriteBackends("test\n");
        // The test scanner's pages: 80 x 100 mm, grey at 50 dpi.
        std::ofstream(*m_sane_config / "test.conf") << "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\n"
                                                       "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
        // The variable is set before the base init, so that whatever starts there already finds
        // this folder.
        qputenv("SANE_CONFIG_DIR", QByteArray::fromStdString(m_sane_config->Path().string()));
        CEditorFixture::init();
    }
    void cleanup() {
        // The reverse of init: the editor goes first, and its configuration folder outlives it.
        CEditorFixture::cleanup();
        m_sane_config.reset();
    }

    void onePageInColourAndOneInGrey() {
        // The counter names the next picture and moves on with each page, hence the titles 7 and 8
        // below.
        m_app->State().m_next_image_number = 7;
        ScanWhenShown([](CScanDialog& dialog) { Choose(dialog, "mode", "Color"); });
        Trigger(ID_ACQUIRE);
        ScanWhenShown([](CScanDialog& dialog) { Choose(dialog, "mode", "Gray"); });
        Trigger(ID_ACQUIRE);
        const std::vector<CPictureDocument*> docs = Documents();
        QCOMPARE(docs.size(), size_t(2));
        QCOMPARE(docs[0]->GetTitle(), std::string("Acquired Image 7"));
        QCOMPARE(docs[1]->GetTitle(), std::string("Acquired Image 8"));
        // 80 x 100 mm at 25 dpi.
        QCOMPARE(docs[0]->GetPicture()->GetWidth(), 78u);
        // 100 mm / 25.4 * 25 is 98.4 rows, and the width comes to 78.7 columns, cut to 78.
        QVERIFY(docs[0]->GetPicture()->GetHeight() >= 98u);
        QVERIFY(!IsGrey(*docs[0]->GetPicture()));
        QVERIFY(IsGrey(*docs[1]->GetPicture()));
    }

    void theFeederGivesOneDocumentPerPageUntilItIsEmpty() {
        m_app->State().m_next_image_number = 2;
        ScanWhenShown([](CScanDialog& dialog) { Choose(dialog, "source", "Automatic Document Feeder"); });
        Trigger(ID_ACQUIRE);
        const std::vector<CPictureDocument*> docs = Documents();
        // The test scanner's feeder holds ten pages.
        QCOMPARE(docs.size(), size_t(10));
        // The numbering runs on through the feeder, from 2 for the first page to 11 for the tenth.
        for (size_t i = 0; i < docs.size(); ++i)
            QCOMPARE(docs[i]->GetTitle(), "Acquired Image " + std::to_string(2 + i));
    }

    void cancelInTheMiddleStopsTheScan() {
        // Small slow reads: a page of the test scanner would take seconds.
        WhenShown<CScanDialog>([](CScanDialog& dialog) {
            // At 1200 dpi the page is about 3779 by 4724 pixels. Read in pieces of at most 1000
            // bytes, it takes many thousands of reads, which leaves ample time to cancel.
            dialog.findChild<QDoubleSpinBox*>("resolution")->setValue(1200);
            Choose(dialog, "source", "Flatbed");
            dialog.findChild<QCheckBox*>("read-limit")->setChecked(true);
            dialog.findChild<QDoubleSpinBox*>("read-limit-size")->setValue(1000);
            dialog.findChild<QCheckBox*>("read-delay")->setChecked(true);
            dialog.findChild<QDoubleSpinBox*>("read-delay-duration")->setValue(10000);
            dialog.accept();
            // accept() starts the scan and leaves the dialog open. Waiting for the first progress
            // makes sure that reject() arrives while the page is being read, not before it has
            // begun.
            QTRY_VERIFY(dialog.findChild<QProgressBar*>()->value() > 0);
            dialog.reject();
        });
        QElapsedTimer clock;
        clock.start();
        Trigger(ID_ACQUIRE);
        // The time covers the whole command, from opening the dialog through the wait for progress
        // to the return after Cancel. The half-read page must not become a document.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(Documents().empty());
    }

    void theChosenSourceIsRememberedInTheProfile() {
        QStringList listed;
        WhenShown<CSourceDialog>([&listed](CSourceDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>("devices");
            for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
            // Picks the second of the two devices set up in test.conf, so that a choice falling
            // back to the first would show.
            list->setCurrentRow(1);
            dialog.accept();
        });
        Trigger(ID_SELECT_SOURCE);
        QCOMPARE(listed.size(), 2);
        QVERIFY2(listed[0].startsWith("test:0 ("), qPrintable(listed[0]));
        // Reads the profile file itself, so the choice must be on disk by the time the command
        // returns.
        QCOMPARE(RememberedScanner(*m_folder / "kestrix.ini"), std::string("test:1"));
    }

    void withoutLibraryOrScannerTheCommandsSaySo() {
        CMessageHost host;
        // The last argument names a library that does not exist, so loading fails whether or not
        // SANE is installed.
        CAcquireCommands missing(m_app->State(), host, nullptr, *m_folder / "kestrix.ini", "libkestrix-none.so.1");
        missing.RunCommand(ID_ACQUIRE);
        missing.RunCommand(ID_SELECT_SOURCE);
        // An empty dll.conf leaves SANE without backends: the library loads but lists no device.
        // This has to be written before the second object looks for scanners.
        WriteBackends("");
        CAcquireCommands noScanner(m_app->State(), host, nullptr, *m_folder / "kestrix.ini");
        noScanner.RunCommand(ID_ACQUIRE);
        // The message names libsane.so.1 even though another name was tried. Both commands of the
        // first object give it, hence its two places in the expected list.
        const std::string noLibrary = "Scanning is not available: the scanner library (libsane.so.1) is not installed.";
        QCOMPARE(host.m_messages, (std::vector<std::string>{noLibrary, noLibrary, "No scanner was found."}));
    }
};
KESTRIX_EDITOR_TEST(CScanTest)

#include "test_scan.moc"
