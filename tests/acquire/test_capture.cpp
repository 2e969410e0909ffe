// Screen capture on an X11 display with two windows of known titles, colours and places.
#include <QListWidget>
#include <QProcess>
#include <QtTest>

#include "acquire/acquire_commands.h"
#include "acquire/capture_dialog.h"
#include "acquire/window_list.h"
#include "editor/editor_support.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"

namespace {

constexpr const char* kRedTitle = "Capture test: red";
constexpr const char* kBlueTitle = "Capture test: blue";

// Keeps the order of ListCaptureWindows but drops foreign windows, so the tests can compare whole
// lists on a desktop that shows other windows too.
QStringList TestTitlesListed() {
    QStringList titles;
    for (const SCaptureWindow& window : ListCaptureWindows())
        if (window.title.startsWith("Capture test")) titles << window.title;
    return titles;
}

}  // namespace

// Each test runs against two client processes with plain windows, started after the editor fixture
// is set up and killed before it is torn down. A test arms its dialog handler first and triggers
// the capture command second.
class CCaptureTest : public CEditorFixture {
    Q_OBJECT
    std::vector<std::unique_ptr<QProcess>> m_clients;

    void StartClient(const char* title, const char* colour, QRect place) {
        auto client = std::make_unique<QProcess>();
        client->start(KESTRIX_CAPTURE_CLIENT, {title, colour, QString::number(place.x()), QString::number(place.y()),
                                               QString::number(place.width()), QString::number(place.height())});
        // This proves only that the process runs; its window appears later, which is why init
        // polls the window list after each start.
        QVERIFY(client->waitForStarted());
        m_clients.push_back(std::move(client));
    }
    // Chooses the entry with that text in the next capture dialog; the texts listed are kept.
    void ChooseWhenShown(const QString& text, QStringList& listed) {
        // The listed texts go through a reference, so the caller's list must still exist when the
        // dialog appears.
        WhenShown<CCaptureDialog>([text, &listed](CCaptureDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("windows"));
            for (int row = 0; row < list->count(); ++row) {
                listed << list->item(row)->text();
                if (list->item(row)->text() == text) list->setCurrentRow(row);
            }
            dialog.accept();
        });
    }
    CPictureDocument* Newest() {
        // The last frame is taken as the one the capture opened; null means no frame, which the
        // tests check before using the result.
        const std::vector<CChildFrame*> frames = m_app->Template()->Frames();
        return frames.empty() ? nullptr : &frames.back()->Document();
    }
    // Compares red, green and blue only. A picture without pixels would pass, so the tests check
    // the size first.
    static bool AllOfColour(const CPicture& picture, COLORREF colour) {
        for (long y = 0; y < long(picture.GetHeight()); ++y)
            for (long x = 0; x < long(picture.GetWidth()); ++x) {
                const RGBQUAD p = picture.GetPixelColor(x, y, false);
                if (RGB(p.rgbRed, p.rgbGreen, p.rgbBlue) != colour) return false;
            }
        return true;
    }

private slots:
    void init() {
        // QSKIP returns at once, before the fixture and the clients are set up.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X11 display");
        CEditorFixture::init();
        // Blue is shown after red, so it is above; the editor's window may cover both, as a capture
        // raises its window first.
        StartClient(kRedTitle, "#ff0000", QRect(60, 40, 120, 90));
        // Red must be listed before blue starts; started together, either window could end up on
        // top.
        QTRY_COMPARE(TestTitlesListed().size(), 1);
        StartClient(kBlueTitle, "#0000ff", QRect(-40, 300, 100, 80));
        QTRY_COMPARE(TestTitlesListed().size(), 2);
    }
    void cleanup() {
        for (auto& client : m_clients) {
            client->kill();
            // Waits until the process is really gone, as a leftover window would upset the count
            // of 1 in the next init.
            client->waitForFinished();
        }
        m_clients.clear();
        CEditorFixture::cleanup();
    }

    void theListShowsTheDesktopThenTheTitledWindowsTopmostFirst() {
        // The window shown last is on top.
        QCOMPARE(TestTitlesListed(), (QStringList{kBlueTitle, kRedTitle}));
        QStringList listed;
        WhenShown<CCaptureDialog>([&listed](CCaptureDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("windows"));
            for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
            QCOMPARE(list->currentRow(), 0);
            dialog.reject();
        });
        Trigger(ID_CAPTURE);
        QCOMPARE(listed.value(0), QStringLiteral("Desktop"));
        // Above 0 rules out both -1 for a missing entry and row 0, which the desktop holds. Red
        // needs no check of its own, since its index must be greater still.
        QVERIFY(listed.indexOf(kBlueTitle) > 0 && listed.indexOf(kBlueTitle) < listed.indexOf(kRedTitle));
        // Rejecting the dialog must not open a document.
        QVERIFY(m_app->Template()->Frames().empty());
    }

    void aCapturedWindowBecomesANumberedPictureOfItsPixels() {
        // A known start value lets the title and the step to 6 be checked exactly.
        m_app->State().m_next_image_number = 5;
        QStringList listed;
        ChooseWhenShown(kRedTitle, listed);
        Trigger(ID_CAPTURE);
        CPictureDocument* doc = Newest();
        QVERIFY(doc && doc->HasPicture());
        QCOMPARE(doc->GetTitle(), std::string("Captured Image 5"));
        QCOMPARE(m_app->State().m_next_image_number, 6);
        // The client sets this size with setGeometry, which leaves out the window frame, so a
        // captured title bar or border would fail here.
        QCOMPARE(QSize(int(doc->GetPicture()->GetWidth()), int(doc->GetPicture()->GetHeight())), QSize(120, 90));
        QVERIFY(AllOfColour(*doc->GetPicture(), RGB(255, 0, 0)));
    }

    void aWindowPartlyOffTheScreenGivesItsVisiblePart() {
        QStringList listed;
        ChooseWhenShown(kBlueTitle, listed);
        Trigger(ID_CAPTURE);
        CPictureDocument* doc = Newest();
        QVERIFY(doc && doc->HasPicture());
        // The window is 100 wide from x = -40, so -40 + 100 = 60 columns remain on the screen. Its
        // 80 rows start at y = 300, so the screen has to be at least 380 high.
        QCOMPARE(QSize(int(doc->GetPicture()->GetWidth()), int(doc->GetPicture()->GetHeight())), QSize(60, 80));
        QVERIFY(AllOfColour(*doc->GetPicture(), RGB(0, 0, 255)));
    }

    void theDesktopIsCapturedWhole() {
        QStringList listed;
        ChooseWhenShown(QStringLiteral("Desktop"), listed);
        Trigger(ID_CAPTURE);
        CPictureDocument* doc = Newest();
        QVERIFY(doc && doc->HasPicture());
        // The virtual size spans the screens of the whole virtual desktop, so with several
        // monitors the capture has to cover more than the primary one.
        const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
        QCOMPARE(QSize(int(doc->GetPicture()->GetWidth()), int(doc->GetPicture()->GetHeight())), screen);
    }
};
KESTRIX_EDITOR_TEST(CCaptureTest)

#include "test_capture.moc"
