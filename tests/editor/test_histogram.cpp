/*
 * Checks the histogram bar from its drawing arithmetic up to its place in the window. The grid and
 * curve functions are called directly with numbers, while the other tests open pictures of one
 * colour, so that each channel's pixels fall on one level and the expected count is width times
 * height. Counts are read by painting the bar first and then asking the document for them, since
 * painting brings them up to date. The bar starts hidden, so a test triggers its command once
 * before reading anything.
 */
#include <QCheckBox>
#include <QDockWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <optional>

#include "catalogue/profile.h"
#include "document/commands.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "panels/histogram_bar.h"
#include "platform/doc_template.h"

// The fixture supplies the running app and the scratch folder. Triggering the view command toggles
// the bar, so a second call hides it again.
class CHistogramTest : public CEditorFixture {
    Q_OBJECT

    CHistogramBar& Bar() { return *Frame().HistogramBar(); }

    // A picture of one colour, opened as a document.
    CPictureDocument* OpenSolid(uint32_t width, uint32_t height, COLORREF colour) {
        // Only the width goes into the name, so pictures opened together in one test need
        // different widths.
        const std::string path = *m_folder / ("solid" + std::to_string(width) + ".bmp");
        CPicture picture(width, height, 24);
        for (long y = 0; y < long(height); ++y)
            for (long x = 0; x < long(width); ++x) picture.SetPixelColor(x, y, colour);
        if (!SavePicture(picture, path, FORMAT_BMP)) return nullptr;
        return m_app->Template()->OpenDocumentFile(path);
    }

    // The red counts the bar shows for the document after painting, or none while they are out of date.
    std::optional<std::array<long, 256>> ShownRedCounts(CPictureDocument& doc) {
        // This has to come before the question below: without a paint the counts would still be
        // those of an earlier state.
        Bar().grab();
        if (!doc.Histogram().IsCurrent()) return std::nullopt;
        return doc.Histogram().Counts().m_hist_red;
    }

private slots:
    void gridStepFollowsTheHeight() {
        struct Case {
            int bottom;
            std::vector<int> rows;
        };
        // Rows start at bottom - 9 and stay below y = 31. In these cases the step is (bottom - 40)
        // / 10 but at least 1: for 60 it is 2, giving 51 down to 33, and for 150 it is 11, giving
        // 141 down to 42.
        const std::vector<Case> cases = {
            {30, {}},
            {40, {}},
            {41, {32}},
            {45, {36, 35, 34, 33, 32}},
            {49, {40, 39, 38, 37, 36, 35, 34, 33, 32}},
            {60, {51, 49, 47, 45, 43, 41, 39, 37, 35, 33}},
            {150, {141, 130, 119, 108, 97, 86, 75, 64, 53, 42}},
        };
        for (const Case& c : cases) QCOMPARE(HistogramGridRows(c.bottom), c.rows);
    }

    void singleColourSpikeReachesTheTopInBothScales() {
        for (const int bottom : {100, 187, 240})
            for (const long peak : {1L, 16384L, 1000003L, 24000000L})
                for (const bool log : {false, true}) {
                    // Peak 1 is the edge of the log scale, as the logarithm of 1 is 0. At the
                    // other end, 24000000 times the 190 rows between y = 40 and y = 230 does not
                    // fit in 32 bits.
                    QCOMPARE(HistogramCurveY(peak, peak, bottom, log), 40);
                    QCOMPARE(HistogramCurveY(0, peak, bottom, log), bottom - 10);
                }

        // On screen: the red curve rises to y = 40 at level 200 and lies on the bottom line elsewhere.
        QVERIFY(OpenSolid(64, 32, RGB(200, 0, 0)));
        Trigger(ID_VIEW_HISTOGRAM);
        QVERIFY(Frame().HistogramDock()->isVisible());
        QVERIFY(Shown(ID_VIEW_HISTOGRAM)->isChecked());
        // A curve's button shows whether it is on.
        QAbstractButton* green = Bar().CurveButton(CHistogramBar::kGreen);
        // Taken while the curve is still on, to compare with the button once it is off.
        const QImage on = green->grab().toImage();
        for (int curve : {CHistogramBar::kGreen, CHistogramBar::kBlue, CHistogramBar::kGrey})
            Bar().CurveButton(CHistogramBar::Curve(curve))->setChecked(false);
        QVERIFY(green->grab().toImage() != on);
        // The floating bar opens whole on the screen, close button and all.
        const QRect screen = Frame().screen()->availableGeometry();
        QVERIFY2(screen.contains(Frame().HistogramDock()->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(Frame().HistogramDock()->x())
                                .arg(Frame().HistogramDock()->y())
                                .arg(Frame().HistogramDock()->width())
                                .arg(Frame().HistogramDock()->height())));
        // All pixels share one red level, so the peak lies at the same point in both scales.
        for (const bool log : {true, false}) {
            Bar().LogBox()->setChecked(log);
            const QImage image = Bar().grab().toImage();
            // Levels start at x = 10, so level 200 is at x = 210.
            QCOMPARE(image.pixelColor(10 + 200, 40), QColor(222, 0, 0));
            QCOMPARE(image.pixelColor(10 + 100, Bar().height() - 10), QColor(222, 0, 0));
        }
        Trigger(ID_VIEW_HISTOGRAM);
        QVERIFY(!Shown(ID_VIEW_HISTOGRAM)->isChecked());
    }

    void countsFollowFiltersAndUndo() {
        CPictureDocument* doc = OpenSolid(40, 30, RGB(10, 20, 30));
        QVERIFY(doc);
        Trigger(ID_VIEW_HISTOGRAM);
        // 1200 pixels are counted within the paint itself, so no wait is needed.
        QCOMPARE((*ShownRedCounts(*doc))[10], 40L * 30);

        Trigger(ID_NEGATIVE);
        // The filter runs on after Trigger returns, so this polls. The optional is tested before
        // it is read, and red 10 becomes 255 - 10 = 245.
        QTRY_VERIFY_WITH_TIMEOUT(!doc->IsBusy() && ShownRedCounts(*doc) && (*ShownRedCounts(*doc))[245] == 40 * 30,
                                 10000);
        Trigger(ID_EDIT_UNDO);
        QCOMPARE((*ShownRedCounts(*doc))[10], 40L * 30);
        Trigger(ID_EDIT_REDO);
        QCOMPARE((*ShownRedCounts(*doc))[245], 40L * 30);
        // An effect changes the picture too: the square keeps 30 x 30 pixels.
        Trigger(ID_SQUARE);
        // Squaring 40 x 30 leaves 900 pixels, still at the negative's level 245.
        QCOMPARE((*ShownRedCounts(*doc))[245], 30L * 30);
    }

    void largePicturesAreCountedOnAWorker() {
        CPictureDocument* doc = OpenSolid(1200, 1000, RGB(7, 8, 9));
        QVERIFY(doc);
        Trigger(ID_VIEW_HISTOGRAM);
        // This paint starts the count of 1200000 pixels, so it must come before the IsCounting()
        // check.
        QVERIFY(!ShownRedCounts(*doc));
        QVERIFY(Bar().IsCounting());
        QTRY_VERIFY_WITH_TIMEOUT(ShownRedCounts(*doc), 10000);
        QCOMPARE((*ShownRedCounts(*doc))[7], 1200L * 1000);
        QVERIFY(!Bar().IsCounting());
    }

    void dockedPlaceIsRememberedAcrossRuns() {
        Trigger(ID_VIEW_HISTOGRAM);
        QDockWidget* dock = Frame().HistogramDock();
        QVERIFY(dock->isFloating());
        Frame().addDockWidget(Qt::LeftDockWidgetArea, dock);
        dock->setFloating(false);
        m_app->ExitInstance();
        CProfile profile;
        QCOMPARE(profile.Load(*m_folder / "kestrix.ini"), CProfile::LoadResult::Read);
        // The default of -1 tells a missing entry from a stored 0.
        QCOMPARE(profile.GetInt("Histogram Bar", "Floating", -1), 0);

        // The new app is built before the assignment destroys the old one, so the settings must
        // already be on disk. The dock pointer above belongs to the old window and must not be
        // used from here on.
        m_app = std::make_unique<CImageApp>(*m_folder / "kestrix.ini", m_folder->Path().string());
        m_app->InitInstance({});
        // Hidden at the start, as always, but docked where it was left.
        QVERIFY(!Frame().HistogramDock()->isVisible());
        Trigger(ID_VIEW_HISTOGRAM);
        QVERIFY(!Frame().HistogramDock()->isFloating());
        QCOMPARE(Frame().dockWidgetArea(Frame().HistogramDock()), Qt::LeftDockWidgetArea);
    }

    void followsTheActiveDocument() {
        CPictureDocument* first = OpenSolid(20, 10, RGB(1, 0, 0));
        CPictureDocument* second = OpenSolid(30, 10, RGB(2, 0, 0));
        QVERIFY(first && second);
        Trigger(ID_VIEW_HISTOGRAM);
        QVERIFY(ShownRedCounts(*second));
        // Only the active document is counted, and the one opened last is active.
        QVERIFY(!first->Histogram().IsCurrent());
        // The list is in order of creation by default, so its first window shows the first
        // document.
        Frame().Area()->setActiveSubWindow(Frame().Area()->subWindowList().first());
        // 20 x 10 pixels, all at red level 1.
        QCOMPARE((*ShownRedCounts(*first))[1], 200L);
    }
};

KESTRIX_EDITOR_TEST(CHistogramTest)

#include "test_histogram.moc"
