#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QtTest>

#include "document/commands.h"
#include "editor_support.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"
#include "view/selection_outline.h"
#include "view/view_printer.h"

namespace {

// Runs check on the next dialog of type Dialog that shows, then closes it.
template <class Dialog>
void CloseNextDialog(std::function<void(Dialog&)> check) {
    WhenShown<Dialog>([check](Dialog& dialog) {
        check(dialog);
        dialog.reject();
    });
}

// A 40 x 30 picture: red, its left half fully transparent.
CPicture HalfTransparentPicture() {
    CPicture picture(40, 30, 24);
    picture.AlphaCreate();
    for (long y = 0; y < 30; ++y)
        for (long x = 0; x < 40; ++x) {
            picture.SetPixelColor(x, y, RGB(200, 0, 0));
            if (x < 20) picture.AlphaSet(x, y, 0);
        }
    return picture;
}

struct SExpectedDots {
    QList<QPoint> white, black;
    int dashCount;
};

QList<QPoint> Row(int y, std::initializer_list<int> xs) {
    QList<QPoint> points;
    for (int x : xs) points.append(QPoint(x, y));
    return points;
}

}  // namespace

class CViewPrintTest : public CEditorFixture {
    Q_OBJECT

    CPictureView* ViewOf(CPictureDocument* doc) {
        return qobject_cast<CPictureView*>(m_app->Template()->FrameOf(doc)->View());
    }

private slots:
    void printPlacementKeepsThePhysicalSizeOrFitsThePage() {
        // An A4 page's printable area at 600 pixels per inch.
        const QSize a4(4760, 6779);
        struct Case {
            const char* name;
            uint32_t width, height;
            long xdpi, ydpi;
            bool fit;
            QRect expected;
        };
        const Case cases[] = {
            {"physical size", 600, 400, 96, 96, false, QRect(0, 0, 3750, 2500)},
            {"no stored resolution counts as 96 dpi", 600, 400, 0, 0, false, QRect(0, 0, 3750, 2500)},
            {"each axis its own resolution", 600, 400, 300, 150, false, QRect(0, 0, 1200, 1600)},
            {"the smallest picture is still a printer pixel", 1, 1, 9600, 9600, false, QRect(0, 0, 1, 1)},
            {"fitted when asked, centred", 600, 400, 96, 96, true, QRect(0, 1803, 4760, 3173)},
            // A 6000 x 4000 photo at 72 dpi is 83 x 56 inches: fitted whatever is asked.
            {"too large for the page", 6000, 4000, 72, 72, false, QRect(0, 1803, 4760, 3173)},
        };
        for (const Case& c : cases) {
            CPicture picture(c.width, c.height, 24);
            picture.SetXDPI(c.xdpi);
            picture.SetYDPI(c.ydpi);
            const QRect placed = PrintPlacement(picture, a4, 600, 600, c.fit);
            QVERIFY2(placed == c.expected, qPrintable(QStringLiteral("%1: %2,%3 %4x%5")
                                                          .arg(c.name)
                                                          .arg(placed.x())
                                                          .arg(placed.y())
                                                          .arg(placed.width())
                                                          .arg(placed.height())));
        }
        CPicture photo(6000, 4000, 24);
        photo.SetXDPI(72);
        photo.SetYDPI(72);
        QCOMPARE(PrintedSizeText(photo, a4, 600, 600, false),
                 QStringLiteral("Printed size: 20.2 x 13.4 cm (7.93 x 5.29 in), fitted to the page"));
        CPicture small(600, 400, 24);
        QCOMPARE(PrintedSizeText(small, a4, 600, 600, false),
                 QStringLiteral("Printed size: 15.9 x 10.6 cm (6.25 x 4.17 in)"));
    }

    void printedPageShowsAlphaOverWhiteInPlace() {
        const CPicture picture = HalfTransparentPicture();
        // 960 pixels per inch: the 40 x 30 picture at 96 dpi is 400 x 300 printer pixels.
        QImage page(400, 300, QImage::Format_RGB32);
        page.setDotsPerMeterX(37795);
        page.setDotsPerMeterY(37795);
        page.fill(Qt::blue);
        QVERIFY(PrintPicture(picture, page, false));
        // At its physical size it fills the page; the left half of the picture is white on paper.
        QCOMPARE(page.pixel(20, 150), qRgb(255, 255, 255));
        QCOMPARE(page.pixel(350, 250), qRgb(200, 0, 0));
        QCOMPARE(page.pixel(399, 299), qRgb(200, 0, 0));
        // The document's picture keeps its alpha.
        QVERIFY(picture.AlphaIsValid());
    }

    void antsWalkCountsDashesFromThePhase() {
        struct Case {
            const char* name;
            std::vector<SPoint> points;
            float zoom;
            QPoint scroll;
            int phase;
            SExpectedDots expected;
        };
        const Case cases[] = {
            {"phase 0", {{0, 0}, {10, 0}}, 1.0f, {0, 0}, 0, {Row(0, {0, 1, 2, 3, 8, 9}), Row(0, {4, 5, 6, 7}), 2}},
            {"phase 3", {{0, 0}, {10, 0}}, 1.0f, {0, 0}, 3, {Row(0, {0, 5, 6, 7, 8}), Row(0, {1, 2, 3, 4, 9}), 5}},
            {"phase 7 restarts at once",
             {{0, 0}, {10, 0}},
             1.0f,
             {0, 0},
             7,
             {Row(0, {1, 2, 3, 4, 9}), Row(0, {0, 5, 6, 7, 8}), 1}},
            {"right to left",
             {{9, 0}, {-1, 0}},
             1.0f,
             {0, 0},
             0,
             {Row(0, {9, 8, 7, 6, 1, 0}), Row(0, {5, 4, 3, 2}), 2}},
            // The shared corner is stepped once, as the next edge's first point.
            {"two edges",
             {{0, 0}, {4, 0}, {4, 4}},
             1.0f,
             {0, 0},
             0,
             {Row(0, {0, 1, 2, 3}), {QPoint(4, 0), QPoint(4, 1), QPoint(4, 2), QPoint(4, 3)}, 0}},
            // Zoomed and scrolled: x from -1 to 5; the step left of the window counts but is not drawn.
            {"zoom and scroll", {{0, 0}, {3, 0}}, 2.0f, {1, 0}, 0, {Row(0, {0, 1, 2}), Row(0, {3, 4}), 6}},
        };
        const QRect window(0, 0, 100, 100);
        for (const Case& c : cases) {
            int dashCount = c.phase;
            const SAntsDots dots = TraceSelectionOutline(c.points, c.zoom, c.scroll, window, dashCount);
            QVERIFY2(dots.white == c.expected.white, c.name);
            QVERIFY2(dots.black == c.expected.black, c.name);
            QVERIFY2(dashCount == c.expected.dashCount, c.name);
        }
    }

    void antsClippedToAWindowKeepTheirDashes() {
        // Long steep and shallow edges far outside a small window: what falls inside is exactly
        // what the unclipped walk puts there, and the count carries on alike.
        const std::vector<SPoint> points = {{-5000, -3000}, {5000, 3040}, {45, 9000}, {25, -9000}, {-5000, -3000}};
        const QRect everywhere(-10000, -10000, 20000, 20000), window(10, 20, 50, 40);
        int wholeCount = 5, clippedCount = 5;
        const SAntsDots whole = TraceSelectionOutline(points, 1.0f, {0, 0}, everywhere, wholeCount);
        const SAntsDots clipped = TraceSelectionOutline(points, 1.0f, {0, 0}, window, clippedCount);
        QCOMPARE(clippedCount, wholeCount);
        QList<QPoint> white, black;
        for (const QPoint& p : whole.white)
            if (window.contains(p)) white.append(p);
        for (const QPoint& p : whole.black)
            if (window.contains(p)) black.append(p);
        QVERIFY(!white.isEmpty() && !black.isEmpty());
        QCOMPARE(QList<QPoint>(clipped.white), white);
        QCOMPARE(QList<QPoint>(clipped.black), black);
        // Every step is one pixel on: the whole walk has as many dots as steps.
        QCOMPARE(whole.white.size() + whole.black.size(), 10000 + 5960 + 18000 + 6000);
    }

    void antsRunOnlyWithASelection() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        CPictureView* view = ViewOf(doc);
        view->StartSelectionAnts();
        QVERIFY(!view->SelectionAntsRunning());

        // A committed triangle: the polygon closed on its first point, and the picture's selection.
        doc->SelectionPoints() = {{10, 10}, {60, 10}, {10, 50}, {10, 10}};
        const SPoint rows[] = {{10, 117}, {60, 117}, {10, 77}};
        QVERIFY(doc->GetPicture()->SelectionAddPolygon(rows, 3));
        view->StartSelectionAnts();
        QVERIFY(view->SelectionAntsRunning());
        // The window shows the dashes of phase 0: white from the first corner, black 4 pixels on.
        const QImage shown = view->viewport()->grab().toImage();
        QCOMPARE(shown.pixel(10, 10), qRgb(255, 255, 255));
        QCOMPARE(shown.pixel(14, 10), qRgb(0, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(view->AntsPhase(), 2, 3000);

        doc->UpdateAllViews(HINT_REFIT);
        QVERIFY(view->SelectionAntsRunning());
        doc->GetPicture()->SelectionDelete();
        doc->UpdateAllViews(HINT_REFIT);
        QVERIFY(!view->SelectionAntsRunning());
    }

    void copyPutsThePictureWithAlphaOnTheClipboard() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        CPicture& picture = *doc->GetPicture();
        picture.AlphaCreate();
        picture.AlphaSet(5, 127, 0);
        QGuiApplication::clipboard()->clear();
        Trigger(ID_EDIT_COPY);

        const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(copied.size(), QSize(128, 128));
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                if (x == 5 && y == 0) continue;
                const RGBQUAD c = picture.GetPixelColor(x, 127 - y, false);
                QCOMPARE(copied.pixel(x, y), qRgba(c.rgbRed, c.rgbGreen, c.rgbBlue, 255));
            }
        QCOMPARE(qAlpha(copied.pixel(5, 0)), 0);
        QVERIFY(Action(ID_EDIT_COPY)->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Insert)));
    }

    void printCommandsNeedAPicture() {
        // A document still waiting for its picture, as a download's is.
        QVERIFY(m_app->Template()->OpenDocumentFile({}));
        for (int id : std::initializer_list<int>{ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_EDIT_COPY})
            QVERIFY2(!Shown(id)->isEnabled(), qPrintable(Action(id)->text()));
        QVERIFY(Shown(ID_FILE_PRINT_SETUP)->isEnabled());
    }

    void printPreviewShowsOnePageAndCloses() {
        QVERIFY(OpenHopper());
        int pages = 0;
        QString physical, fitted;
        CloseNextDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog& dialog) {
            pages = dialog.findChild<QPrintPreviewWidget*>()->pageCount();
            // The preview says the printed size, and fitting the page is one click away.
            const auto* size = dialog.findChild<QLabel*>(QStringLiteral("printedSize"));
            physical = size->text();
            dialog.findChild<QAction*>(QStringLiteral("fitToPage"))->trigger();
            fitted = size->text();
        });
        Trigger(ID_FILE_PRINT_PREVIEW);
        QCOMPARE(pages, 1);
        QVERIFY2(physical.startsWith(QStringLiteral("Printed size: ")) && !physical.contains(QStringLiteral("fitted")),
                 qPrintable(physical));
        QVERIFY2(fitted.endsWith(QStringLiteral(", fitted to the page")), qPrintable(fitted));
        // The choice is remembered for the next print.
        QVERIFY(m_app->State().m_settings.m_print_fit);

        bool setupShown = false;
        CloseNextDialog<QPageSetupDialog>([&setupShown](QPageSetupDialog&) { setupShown = true; });
        Trigger(ID_FILE_PRINT_SETUP);
        QVERIFY(setupShown);
    }
};

KESTRIX_EDITOR_TEST(CViewPrintTest)
#include "test_view_print.moc"
