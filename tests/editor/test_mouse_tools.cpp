// The mouse tools through the real view: mouse events on its viewport, then the zoom, the scroll
// position, the selection polygon in picture pixels and the pixels a stamp or a pick changed.
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>
#include <chrono>
#include <thread>

#include "document/command_dispatch.h"
#include "document/commands.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"
#include "platform/font_dialog.h"
#include "view/text_tool_dialog.h"

namespace {

using Gesture = QList<QPoint>;

// Pixel (x, y from the top) is red x, green y, blue 77: a picked colour names its pixel.
std::unique_ptr<CPicture> CoordinatePicture(long width, long height) {
    // At 24 bits a pixel stores its own colour, with no palette to round it. The casts to uint8_t
    // wrap at 256, so a colour names one pixel only while neither side is longer than 256.
    auto picture = std::make_unique<CPicture>(width, height, 24);
    // The picture counts rows from the bottom, y here from the top: in a height of 150, y 0 is
    // written to row 149.
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) picture->SetPixelColor(x, height - 1 - y, RGB(uint8_t(x), uint8_t(y), 77));
    return picture;
}

// Delivers the event directly, so the widget has handled it when this returns. The button is the
// one that changed, NoButton for a move; held is the state after the change, so a press includes
// its own button and a release does not.
void SendMouse(QWidget* target, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(point), QPointF(target->mapToGlobal(point)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Press at the first point, move through the others with the button held, release at the last.
void Drag(QWidget* target, const Gesture& points, Qt::MouseButton button = Qt::LeftButton) {
    // The list must not be empty. With a single point no move is sent and the gesture is a plain
    // click; with more, the release repeats the position of the last move.
    SendMouse(target, QEvent::MouseButtonPress, points.front(), button, button);
    for (qsizetype i = 1; i < points.size(); ++i) SendMouse(target, QEvent::MouseMove, points[i], Qt::NoButton, button);
    SendMouse(target, QEvent::MouseButtonRelease, points.back(), button, Qt::NoButton);
}

// The pixels that differ, rows from the top, and how many.
struct SChange {
    // Stays 0, with a null box, when the pictures are equal; uniting a null QRect with a pixel
    // gives just that pixel.
    int count = 0;
    QRect box;
};

// Both pictures must have the same size, since the loops take their limits from the first one.
// Only colours are compared, so a newly marked transparent colour does not count as a change.
SChange Compare(const CPicture& before, const CPicture& after) {
    SChange change;
    for (long y = 0; y < long(before.GetHeight()); ++y)
        for (long x = 0; x < long(before.GetWidth()); ++x)
            if (!(before.GetPixelColor(x, y, false) == after.GetPixelColor(x, y, false))) {
                ++change.count;
                // Turns the row from the bottom into one from the top, the way mouse points and
                // expected values are written.
                change.box |= QRect(int(x), int(before.GetHeight()) - 1 - int(y), 1, 1);
            }
    return change;
}

// Gives the expected points the document's own point type, so that QCOMPARE can take both lists
// whole.
std::vector<SPoint> Polygon(const QList<QPoint>& points) {
    std::vector<SPoint> polygon;
    for (const QPoint& p : points) polygon.push_back(SPoint{p.x(), p.y()});
    return polygon;
}

// A document with a 200 x 150 picture in a view of its own, 120 x 100.
struct CViewOnItsOwn {
    // The order of the members matters: the document is built from app and host, the view from the
    // document's address. Destruction runs backwards, so the view goes before the document it
    // points to.
    CAppState app;
    CRecordingHost host;
    CPictureDocument doc{app, host};
    CPictureView view{&doc, nullptr};

    explicit CViewOnItsOwn(std::unique_ptr<CPicture> picture = CoordinatePicture(200, 150), QSize size = {120, 100}) {
        doc.SetPicture(std::move(picture));
        host.m_view = &view;
        view.resize(size);
        view.show();
        // The refit comes last, when the picture, the host's view and the window size are all in
        // place for it.
        view.OnUpdate(HINT_REFIT);
    }
    QWidget* Viewport() { return view.viewport(); }
    QPoint Scroll() { return {view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()}; }
    void SetZoomAndScroll(float zoom, QPoint scroll) {
        doc.SetZoom(zoom);
        // The refit has to come before the scroll bars are set: their range follows the zoomed
        // picture, and setValue() cuts a value to the range in force.
        view.OnUpdate(HINT_REFIT);
        view.horizontalScrollBar()->setValue(scroll.x());
        view.verticalScrollBar()->setValue(scroll.y());
        // Catches a row whose scroll position cannot be reached at its zoom, as the scroll bar
        // would have cut it without a word.
        QCOMPARE(Scroll(), scroll);
    }
};

// What a gesture does to the document beyond view and selection: nothing, a stamped text, or a
// colour marked transparent.
enum class Expect { Nothing, Text, Transparency };

}  // namespace

// Lets QVariant, and with it the test table, carry these types. The macro specialises a Qt
// template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(CTool)
Q_DECLARE_METATYPE(Expect)

class CMouseToolTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and then calls the function of the same name without _data once per
    // row. The values of a row are streamed in the order the columns are added here.
    void toolsActOnTheSamePixelsAtAnyZoomAndScroll_data() {
        QTest::addColumn<CTool>("tool");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<float>("zoom");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<float>("zoomAfter");
        QTest::addColumn<QPoint>("scrollAfter");
        // The polygon the document keeps, closing point included; the picture's selection follows it.
        QTest::addColumn<QList<QPoint>>("polygon");
        QTest::addColumn<Expect>("change");
        // Where the change is: the stamp's bottom-left corner or the picked pixel.
        QTest::addColumn<QPoint>("at");

        const QList<QPoint> none;
        QTest::newRow("zoom tool, left click zooms in")
            << CTool::Zoom << false << 1.0f << QPoint() << Qt::LeftButton << Gesture{{10, 10}} << 1.5f << QPoint()
            << none << Expect::Nothing << QPoint();
        // The scroll shrinks with the zoom by the same factor of 1.5: 60 / 1.5 = 40 and 30 / 1.5 =
        // 20.
        QTest::newRow("zoom tool, right click zooms out")
            << CTool::Zoom << false << 1.5f << QPoint(60, 30) << Qt::RightButton << Gesture{{10, 10}} << 1.0f
            << QPoint(40, 20) << none << Expect::Nothing << QPoint();
        // 17.0859375 is 1.5 to the seventh power, so the limit is reached by seven clicks from
        // zoom 1 and the next one leaves the zoom as it is.
        QTest::newRow("zoom tool, left click at the limit stays")
            << CTool::Zoom << false << 17.0859375f << QPoint() << Qt::LeftButton << Gesture{{10, 10}} << 17.0859375f
            << QPoint() << none << Expect::Nothing << QPoint();
        // A pending pick goes before the tool. The pixel is scroll plus point, divided by the zoom
        // and truncated: (100 + 31) / 2 = 65.5 gives 65, (40 + 21) / 2 = 30.5 gives 30.
        QTest::newRow("pick before the zoom tool: no zoom, the pixel picked")
            << CTool::Zoom << true << 2.0f << QPoint(100, 40) << Qt::LeftButton << Gesture{{31, 21}} << 2.0f
            << QPoint(100, 40) << none << Expect::Transparency << QPoint(65, 30);
        // The right button neither zooms out nor uses up the pick, which the test expects to be
        // still waiting afterwards.
        QTest::newRow("pick pending, zoom tool right click does nothing")
            << CTool::Zoom << true << 2.0f << QPoint() << Qt::RightButton << Gesture{{31, 21}} << 2.0f << QPoint()
            << none << Expect::Nothing << QPoint();
        // The picture follows the hand, so the scroll grows by start minus end: 60 - 20 = 40
        // across and 50 - 30 = 20 down.
        QTest::newRow("move tool drags the picture")
            << CTool::Move << false << 1.0f << QPoint() << Qt::LeftButton << Gesture{{60, 50}, {40, 40}, {20, 30}}
            << 1.0f << QPoint(40, 20) << none << Expect::Nothing << QPoint();
        // Across, 10 + 50 - 70 would be -10 and is held at 0; down, 10 + 50 - 40 = 20 is in range.
        // Each axis is limited by itself.
        QTest::newRow("move tool at zoom 2 stops at the edge")
            << CTool::Move << false << 2.0f << QPoint(10, 10) << Qt::LeftButton << Gesture{{50, 50}, {70, 40}} << 2.0f
            << QPoint(0, 20) << none << Expect::Nothing << QPoint();
        // The press only starts the polygon: its point (10, 10) is not a corner. The corners come
        // from the moves, and the first of them is repeated at the end to close the shape.
        QTest::newRow("select at zoom 1")
            << CTool::Select << false << 1.0f << QPoint() << Qt::LeftButton
            << Gesture{{10, 10}, {11, 12}, {50, 10}, {50, 40}} << 1.0f << QPoint()
            << QList<QPoint>{{11, 12}, {50, 10}, {50, 40}, {11, 12}} << Expect::Nothing << QPoint();
        // Here the first move repeats the press point, which makes it a corner after all: (10 +
        // 30) / 2 = 20 and (10 + 20) / 2 = 15.
        QTest::newRow("select at zoom 2, scrolled")
            << CTool::Select << false << 2.0f << QPoint(30, 20) << Qt::LeftButton
            << Gesture{{10, 10}, {10, 10}, {50, 10}, {50, 40}} << 2.0f << QPoint(30, 20)
            << QList<QPoint>{{20, 15}, {40, 15}, {40, 30}, {20, 15}} << Expect::Nothing << QPoint();
        // Dividing by two thirds multiplies by 1.5: 1 becomes 1.5 and is cut to 1, 61 becomes 91.5
        // and is cut to 91, 51 becomes 76.5 and is cut to 76.
        QTest::newRow("select at zoom 0.667 truncates")
            << CTool::Select << false << 0.6666667f << QPoint() << Qt::LeftButton
            << Gesture{{0, 0}, {1, 1}, {61, 1}, {61, 51}} << 0.6666667f << QPoint()
            << QList<QPoint>{{1, 1}, {91, 1}, {91, 76}, {1, 1}} << Expect::Nothing << QPoint();
        // Two moves enclose no area. The document keeps both points without a closing one, and the
        // picture gets no selection.
        QTest::newRow("select of two points makes no selection")
            << CTool::Select << false << 1.0f << QPoint() << Qt::LeftButton << Gesture{{10, 10}, {20, 20}, {30, 10}}
            << 1.0f << QPoint() << QList<QPoint>{{20, 20}, {30, 10}} << Expect::Nothing << QPoint();
        QTest::newRow("text at zoom 2 lands on half the window point")
            << CTool::Text << false << 2.0f << QPoint() << Qt::LeftButton << Gesture{{50, 40}} << 2.0f << QPoint()
            << none << Expect::Text << QPoint(25, 20);
        // Scroll is added before the division: (30 + 30) / 1.5 = 40 and (60 + 45) / 1.5 = 70.
        QTest::newRow("text at zoom 1.5, scrolled")
            << CTool::Text << false << 1.5f << QPoint(30, 45) << Qt::LeftButton << Gesture{{30, 60}} << 1.5f
            << QPoint(30, 45) << none << Expect::Text << QPoint(40, 70);
        QTest::newRow("transparency pick with the move tool, scrolled")
            << CTool::Move << true << 1.0f << QPoint(10, 5) << Qt::LeftButton << Gesture{{30, 30}} << 1.0f
            << QPoint(10, 5) << none << Expect::Transparency << QPoint(40, 35);
    }

    void toolsActOnTheSamePixelsAtAnyZoomAndScroll() {
        QFETCH(CTool, tool);
        QFETCH(bool, pick);
        QFETCH(float, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(Qt::MouseButton, button);
        QFETCH(Gesture, gesture);
        CViewOnItsOwn fixture;
        CPictureDocument& doc = fixture.doc;
        fixture.SetZoomAndScroll(zoom, scroll);
        doc.SetTool(tool);
        // The stamp is set for each row but used only by the text rows. White does not occur in
        // the coordinate picture, where blue is 77 throughout, so solid ink shows up as a change
        // wherever it falls.
        doc.SetTextStamp(CTextStamp{"Hi", CFontRecord{"", -12, 700, false, false, false}, RGB(255, 255, 255)});
        if (pick) doc.SetPendingPick(CPickKind::Transparency);
        // A copy taken after the set-up and before the gesture, so the later comparison sees the
        // gesture alone.
        const CPicture before(*doc.GetPicture(), true);

        Drag(fixture.Viewport(), gesture, button);

        QTEST(doc.GetZoom(), "zoomAfter");
        QTEST(fixture.Scroll(), "scrollAfter");
        QFETCH(QList<QPoint>, polygon);
        QCOMPARE(doc.SelectionPoints(), Polygon(polygon));
        const CPicture& picture = *doc.GetPicture();
        // Three corners and the closing point make four, the fewest that enclose anything; the row
        // with two points stays below that.
        QCOMPARE(picture.SelectionIsValid(), polygon.size() > 3);
        if (polygon.size() > 3) {
            // The kit's selection holds the polygon's box, rows counted from the bottom.
            QRect box;
            // Uniting 1 x 1 boxes makes the right and bottom edges inclusive, like the kit's. For
            // the row at zoom 1 the box runs from (11, 10) to (50, 40); the kit holds its top as
            // 149 - 10 = 139 and its bottom as 149 - 40 = 109.
            for (const QPoint& p : polygon) box |= QRect(p, QSize(1, 1));
            const SRect kit = picture.SelectionGetBox();
            const long top = long(picture.GetHeight()) - 1;
            QCOMPARE(QRect(QPoint(int(kit.left), int(top - kit.top)), QPoint(int(kit.right), int(top - kit.bottom))),
                     box);
            QVERIFY(fixture.view.SelectionAntsRunning());
        }

        QFETCH(Expect, change);
        QFETCH(QPoint, at);
        const SChange changed = Compare(before, picture);
        QCOMPARE(picture.GetTransIndex() >= 0, change == Expect::Transparency);
        // A stamp and a pick are one undo step each; zooming, scrolling and selecting leave no
        // step behind.
        QCOMPARE(doc.History().Level(), change == Expect::Nothing ? 0 : 1);
        // The pick is used up only when it marked a colour. In the row with the right click it has
        // to be pending still.
        QCOMPARE(doc.PendingPick(), pick && change == Expect::Nothing ? CPickKind::Transparency : CPickKind::None);
        if (change == Expect::Text) {
            // The text's box stands on the point: ink right of it and above it, close by.
            QVERIFY(changed.count > 0);
            // How far the ink stands in from the edge of the text's box depends on the font, so a
            // few pixels are allowed. "Hi" has nothing below its base line, which leaves free rows
            // under the ink.
            QVERIFY2(changed.box.left() >= at.x() && changed.box.left() <= at.x() + 4,
                     qPrintable(QString::number(changed.box.left())));
            QVERIFY(changed.box.bottom() <= at.y() && changed.box.bottom() >= at.y() - 6);
            // One click places the text and moves the tool on to TextPlaced; the other gestures
            // leave the tool as it was.
            QCOMPARE(doc.GetTool(), CTool::TextPlaced);
        } else {
            QCOMPARE(changed.count, 0);
            QCOMPARE(doc.GetTool(), tool);
        }
        if (change == Expect::Transparency) {
            // The marked colour tells which pixel was hit, red being its column and green its row
            // from the top.
            const RGBQUAD colour = picture.GetTransColor();
            QCOMPARE(QPoint(colour.rgbRed, colour.rgbGreen), at);
            QCOMPARE(picture.GetTransIndex(), 0L);
        }
    }

    // Stretched, the picture fills as much of the window as its proportions allow, centred.
    void aSelectionInStretchModeFollowsTheFittedPictureAndShowsWhereItWasDrawn() {
        CViewOnItsOwn fixture;
        fixture.doc.SetStretch(true);
        fixture.view.OnUpdate(HINT_REFIT);
        fixture.doc.SetTool(CTool::Select);
        const QSize client = fixture.Viewport()->size();
        // With a client area of 120 x 100 the 200 x 150 picture becomes 120 x 90, limited by the
        // width, and the origin is (0, 5).
        const QSize fitted = QSize(200, 150).scaled(client, Qt::KeepAspectRatio);
        const QPoint origin((client.width() - fitted.width()) / 2, (client.height() - fitted.height()) / 2);
        // Written relative to the picture's corner and then shifted by the origin, so that the
        // points fall on the picture wherever it is centred.
        Gesture gesture = {{10, 10}, {20, 10}, {100, 10}, {100, 80}, {20, 80}};
        for (QPoint& point : gesture) point += origin;
        Drag(fixture.Viewport(), gesture);
        std::vector<SPoint> expected;
        // Starts at 1 because the press point is not a corner. With a fitted size of 120 x 90 the
        // corner (100, 80) is pixel 100 * 200 / 120 = 166 and 80 * 150 / 90 = 133, both truncated.
        for (qsizetype i = 1; i < gesture.size(); ++i) {
            const QPoint inside = gesture[i] - origin;
            expected.push_back(SPoint{inside.x() * 200 / fitted.width(), inside.y() * 150 / fitted.height()});
        }
        expected.push_back(expected.front());
        QCOMPARE(fixture.doc.SelectionPoints(), expected);

        // The ants run along the corners the hand drew, not where the zoom would put them.
        const QImage shown = fixture.Viewport()->grab().toImage();
        for (qsizetype i = 1; i < gesture.size(); ++i) {
            bool ant = false;
            // One pixel of play on each side allows for rounding from window to picture and back.
            // Pure black and pure white are not in the picture, whose blue is 77, so a hit has to
            // come from the ants.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QRgb pixel = shown.pixel(gesture[i] + QPoint(dx, dy));
                    ant = ant || pixel == qRgb(255, 255, 255) || pixel == qRgb(0, 0, 0);
                }
            QVERIFY2(ant, qPrintable(QStringLiteral("corner %1").arg(i)));
        }
    }

    void aLongDragKeepsTheFirstPointsAndClosesThePolygon() {
        CViewOnItsOwn fixture;
        fixture.doc.SetTool(CTool::Select);
        QWidget* viewport = fixture.Viewport();
        SendMouse(viewport, QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
        // Neighbouring points differ, and the pattern repeats only after 97 * 89 = 8633 steps, so
        // no two of the points kept are alike. At zoom 1 without scroll they are picture pixels as
        // they stand.
        const auto movePoint = [](int i) { return QPoint(i % 97, (i / 97) % 89); };
        for (int i = 0; i < 10000; ++i)
            SendMouse(viewport, QEvent::MouseMove, movePoint(i), Qt::NoButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
        const std::vector<SPoint>& points = fixture.doc.SelectionPoints();
        // Of the 10000 moves the first 7998 are kept, numbers 0 to 7997, and the closing point
        // makes 7999. Number 7997 is (43, 82); had the last move replaced it, (8, 14) would stand
        // there.
        QCOMPARE(points.size(), size_t(7999));
        QCOMPARE(points[7997], (SPoint{movePoint(7997).x(), movePoint(7997).y()}));
        QCOMPARE(points.back(), points.front());
        QVERIFY(fixture.doc.GetPicture()->SelectionIsValid());
    }

    void movingASmallPictureLeavesTheScrollAtZero() {
        // The window is larger than the picture, so there is nothing to scroll and the drag must
        // not push the position away from zero in either direction.
        CViewOnItsOwn fixture(CoordinatePicture(50, 40), {200, 150});
        fixture.doc.SetTool(CTool::Move);
        Drag(fixture.Viewport(), {{30, 30}, {10, 5}, {40, 35}, {0, 0}});
        QCOMPARE(fixture.Scroll(), QPoint(0, 0));
        QCOMPARE(fixture.view.viewport()->cursor().shape(), Qt::OpenHandCursor);
    }

    void escapeGivesUpThePolygonBeingDrawn() {
        CViewOnItsOwn fixture;
        fixture.doc.SetTool(CTool::Select);
        QWidget* viewport = fixture.Viewport();
        // This selection is complete and serves as the state that Escape has to bring back.
        Drag(viewport, {{10, 10}, {40, 10}, {40, 40}, {10, 40}});
        const std::vector<SPoint> committed = fixture.doc.SelectionPoints();
        const SRect box = fixture.doc.GetPicture()->SelectionGetBox();

        SendMouse(viewport, QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseMove, {70, 60}, Qt::NoButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseMove, {70, 70}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(viewport->cursor().shape(), Qt::CrossCursor);
        // Escape arrives between two moves with the button still down. The key goes to the view,
        // the mouse events to its viewport.
        QTest::keyClick(&fixture.view, Qt::Key_Escape);
        // The rest of the gesture still comes in after Escape. It must neither go on with the
        // abandoned polygon nor start a new one in place of the committed selection.
        SendMouse(viewport, QEvent::MouseMove, {60, 70}, Qt::NoButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, {60, 70}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(fixture.doc.SelectionPoints(), committed);
        QCOMPARE(fixture.doc.GetPicture()->SelectionGetBox(), box);
        QVERIFY(fixture.view.SelectionAntsRunning());
    }

    void clicksDuringAnOperationLeaveThePictureAlone() {
        // Large enough for the median filter to be still at work while the clicks below are sent.
        auto picture = std::make_unique<CPicture>(2000, 1500, 24);
        CViewOnItsOwn fixture(std::move(picture));
        CPictureDocument& doc = fixture.doc;
        QVERIFY(RunDocumentCommand(doc, ID_MEDIAN));
        QWidget* viewport = fixture.Viewport();
        doc.SetTool(CTool::Text);
        Drag(viewport, {{20, 20}});
        doc.SetTool(CTool::Select);
        Drag(viewport, {{10, 10}, {40, 10}, {40, 40}, {10, 40}});
        doc.SetTool(CTool::Zoom);
        doc.SetPendingPick(CPickKind::Transparency);
        Drag(viewport, {{20, 20}});
        // Asked after the clicks, not before: if the operation is over by now, some of them may
        // have landed on an idle document and the checks below would mean nothing.
        if (!doc.IsBusy()) QSKIP("the operation ended before the clicks were done");
        QCOMPARE(fixture.host.m_panes[STATUS_PANE_PROMPT], std::string(CPictureDocument::kBusyText));
        // QTRY keeps the event loop turning while it waits, up to a minute for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!doc.IsBusy(), 60000);
        // Only the operation's own step; the pick still waits and nothing was selected.
        QCOMPARE(doc.History().Level(), 1);
        QCOMPARE(doc.PendingPick(), CPickKind::Transparency);
        QVERIFY(doc.SelectionPoints().empty());
        QVERIFY(!doc.GetPicture()->SelectionIsValid());
        QCOMPARE(doc.GetZoom(), 1.0f);
    }
};

// The tools in the whole editor: menus, toolbar, the text dialog, the context menu, saving a pick.
class CEditorMouseToolTest : public CEditorFixture {
    Q_OBJECT

    CPictureView* ActiveView() { return static_cast<CPictureView*>(Frame().ActiveFrame()->View()); }

private slots:
    void toolsAreInViewToolsAndOnTheToolbarWithCheckMarks() {
        QVERIFY(OpenHopper());
        const std::vector<int> tools = {ID_TOOL_MOVE, ID_TOOL_SELECT, ID_TOOL_ZOOM, ID_TOOL_TEXT};
        // Stays null unless a "&Tools" submenu is found directly under "&View"; the check after
        // the loop needs that before the pointer is used.
        QMenu* toolsMenu = nullptr;
        for (QAction* item : Frame().menuBar()->actions())
            if (item->text() == "&View")
                for (QAction* sub : item->menu()->actions())
                    if (sub->menu() && sub->text() == "&Tools") toolsMenu = sub->menu();
        QVERIFY(toolsMenu);
        auto* toolBar = Frame().findChild<QToolBar*>(QStringLiteral("toolbar128"));
        for (int id : tools) {
            QVERIFY(toolsMenu->actions().contains(Action(id)));
            QVERIFY(toolBar->actions().contains(Action(id)));
        }
        QVERIFY(toolsMenu->actions().contains(Action(ID_SET_TRANSPARENCY)));
        QVERIFY(Shown(ID_TOOL_MOVE)->isChecked());
        Trigger(ID_TOOL_ZOOM);
        // The four tools exclude each other: choosing one takes the check mark off the move tool,
        // which had it at the start.
        for (int id : tools) QCOMPARE(Shown(id)->isChecked(), id == ID_TOOL_ZOOM);
        QCOMPARE(Action(ID_TOOL_MOVE)->text(), QStringLiteral("&Move"));
    }

    void textDialogPreparesTheStampAndOneClickPlacesIt() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        // Both handlers are set up before the step that opens their dialog, this one before
        // Trigger and the font one before the click on changeFont, since each dialog has to be
        // filled in and closed from inside while it is open.
        WhenShown<CTextToolDialog>([](CTextToolDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Text"));
            WhenShown<CFontDialog>([](CFontDialog& fonts) {
                QFont font = fonts.currentFont();
                font.setPointSize(15);
                font.setUnderline(true);
                font.setStrikeOut(true);
                fonts.setCurrentFont(font);
                fonts.SetColour(QColor(250, 10, 20));
                fonts.accept();
            });
            dialog.findChild<QPushButton*>(QStringLiteral("changeFont"))->click();
            dialog.TextEdit()->setText(QStringLiteral("Hello"));
            dialog.findChild<QPushButton*>(QStringLiteral("apply"))->click();
        });
        Trigger(ID_TOOL_TEXT);
        QCOMPARE(doc->GetTool(), CTool::Text);
        QVERIFY(Shown(ID_TOOL_TEXT)->isChecked());
        const CTextStamp& stamp = doc->TextStamp();
        QCOMPARE(stamp.text, std::string("Hello"));
        QCOMPARE(stamp.colour, RGB(250, 10, 20));
        // The height is negative. At 96 dots per inch 15 points are 20 pixels, so -20; the range
        // leaves room for other resolutions.
        QVERIFY(stamp.font.height < -10 && stamp.font.height > -40);
        QVERIFY(stamp.font.weight > 0);
        QVERIFY(stamp.font.underline && stamp.font.strike_out && !stamp.font.italic);

        Trigger(ID_VIEW_ZOOM_IN);
        // The copy is taken after zooming, right before the click, so that only the stamp can
        // differ.
        const CPicture before(*doc->GetPicture(), true);
        Drag(ActiveView()->viewport(), {{50, 40}});
        const SChange changed = Compare(before, *doc->GetPicture());
        QVERIFY(changed.count > 0);
        // At zoom 1.5 the click lands on 50 / 1.5 = 33 and 40 / 1.5 = 26, truncated; the ink lies
        // right of that column and not below that row.
        QVERIFY(changed.box.left() >= 33 && changed.box.bottom() <= 26);
        QCOMPARE(doc->History().Level(), 1);
        // With the text placed the tool is TextPlaced, which none of the four commands stands for.
        for (int id : {ID_TOOL_MOVE, ID_TOOL_SELECT, ID_TOOL_ZOOM, ID_TOOL_TEXT}) QVERIFY(!Shown(id)->isChecked());

        // Cancel changes neither the stamp nor the tool.
        WhenShown<CTextToolDialog>([](CTextToolDialog& dialog) {
            dialog.TextEdit()->setText(QStringLiteral("Other"));
            dialog.reject();
        });
        Trigger(ID_TOOL_TEXT);
        QCOMPARE(doc->TextStamp().text, std::string("Hello"));
        QCOMPARE(doc->GetTool(), CTool::TextPlaced);
    }

    void contextMenuShowsTheCommandsWithTheirIconsButNotWithTheZoomTool() {
        QVERIFY(OpenHopper());
        CPictureView* view = ActiveView();
        // Counts the requests the view sends out, which tells a menu that was never asked for from
        // one that merely stayed closed.
        QSignalSpy requests(view, &CPictureView::ContextMenuRequested);
        QStringList shown;
        bool icons = false;
        WhenShown<QMenu>([&](QMenu& menu) {
            for (QAction* action : menu.actions()) {
                shown << action->text();
                // Compared by action, not by text: the menu has to hold the command's own action,
                // icon included.
                if (action == Action(ID_TOOL_SELECT)) icons = !action->icon().isNull();
            }
            menu.close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                view->viewport()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(view->viewport(), &event);
        QCOMPARE(requests.size(), 1);
        QVERIFY(shown.contains(QStringLiteral("&Set Transparency... (click on the image)")));
        QVERIFY(shown.contains(QStringLiteral("Cro&p")));
        QVERIFY(icons);

        // With the zoom tool the right button zooms out, so the second event must not ask for a
        // menu and the count stays at 1.
        Trigger(ID_TOOL_ZOOM);
        QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(20, 20),
                                view->viewport()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(view->viewport(), &again);
        QCOMPARE(requests.size(), 1);
    }

    void transparencyPickIsOneStepAndTheSavedFilesCarryIt() {
        // A palette picture, so GIF keeps it as it is: index 3 is the colour clicked.
        CPicture picture(40, 30, 8);
        RGBQUAD palette[256] = {};
        // RGBQUAD starts with blue, then green, then red. Index 3 is therefore blue 3, green 252
        // and red 1, the values looked for in the saved files.
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        picture.SetPalette(palette, 256);
        // The left half has index 3 and the right half index 9, so the click at (5, 5) falls well
        // inside the first colour.
        for (long y = 0; y < 30; ++y)
            for (long x = 0; x < 40; ++x) picture.SetPixelIndex(x, y, x < 20 ? 3 : 9);
        const std::string source = *m_folder / "palette.bmp";
        QVERIFY(SavePicture(picture, source, FORMAT_BMP));
        CPictureDocument* doc = m_app->Template()->OpenDocumentFile(source);
        QVERIFY(doc);
        QVERIFY(!Shown(ID_REMOVE_TRANSPARENCY)->isEnabled());
        Trigger(ID_SET_TRANSPARENCY);
        Drag(ActiveView()->viewport(), {{5, 5}});
        // In a palette picture the mark is the index of the colour clicked, unlike the 24 bit
        // picture above, where it is 0 and the colour itself counts.
        QCOMPARE(doc->GetPicture()->GetTransIndex(), 3L);
        QCOMPARE(doc->History().Level(), 1);
        QVERIFY(Shown(ID_REMOVE_TRANSPARENCY)->isEnabled());
        for (const char* name : {"picked.png", "picked.gif"}) {
            const std::string path = *m_folder / name;
            QVERIFY(doc->OnSaveDocument(path));
            const CPicture saved = LoadedPicture(path);
            QVERIFY2(saved.IsValid(), saved.GetLastError());
            // Asks only for some transparent index, not for 3, and then identifies the entry by
            // its colour, so a file that numbers its palette differently would still pass.
            QVERIFY2(saved.GetTransIndex() >= 0, name);
            const RGBQUAD colour = saved.GetTransColor();
            QCOMPARE(int(colour.rgbBlue), 3);
            QCOMPARE(int(colour.rgbGreen), 252);
        }
        // A click outside the picture uses the pick up and changes nothing.
        Trigger(ID_EDIT_UNDO);
        // -1 means that no colour is transparent; the undo takes the whole pick back in one step.
        QCOMPARE(doc->GetPicture()->GetTransIndex(), -1L);
        // Gives the view a size that has to leave room beside the 40 x 30 picture; the next check
        // makes sure that the bottom right corner of the viewport lies outside it.
        Frame().ActiveFrame()->resize(200, 150);
        QVERIFY(ActiveView()->viewport()->width() > 41 && ActiveView()->viewport()->height() > 31);
        Trigger(ID_SET_TRANSPARENCY);
        Drag(ActiveView()->viewport(),
             {{ActiveView()->viewport()->width() - 1, ActiveView()->viewport()->height() - 1}});
        QCOMPARE(doc->GetPicture()->GetTransIndex(), -1L);
        // A miss ends the pick, whereas a right click or a click during an operation leaves it
        // waiting.
        QCOMPARE(doc->PendingPick(), CPickKind::None);
    }

    void aSelectionDrawnByHandFeedsCrop() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        QVERIFY(!Shown(ID_CROP)->isEnabled());
        Trigger(ID_TOOL_SELECT);
        Trigger(ID_VIEW_ZOOM_IN);
        // At zoom 1.5 the moves become the pixels (50, 10), (50, 30) and (10, 30). Their box
        // counts both edges: 50 - 10 + 1 = 41 wide and 30 - 10 + 1 = 21 high, the size after the
        // crop.
        Drag(ActiveView()->viewport(), {{15, 15}, {75, 15}, {75, 45}, {15, 45}});
        QVERIFY(Shown(ID_CROP)->isEnabled());
        Trigger(ID_CROP);
        QCOMPARE(doc->GetPicture()->GetWidth(), 41u);
        QCOMPARE(doc->GetPicture()->GetHeight(), 21u);
        // The selection goes with the crop and comes back with the picture it was drawn on.
        const auto selected = [&] {
            return Shown(ID_CROP)->isEnabled() && !doc->SelectionPoints().empty() &&
                   doc->GetPicture()->SelectionIsValid();
        };
        QVERIFY(!Shown(ID_CROP)->isEnabled());
        QVERIFY(doc->SelectionPoints().empty());
        Trigger(ID_EDIT_UNDO);
        QCOMPARE(doc->GetPicture()->GetWidth(), 128u);
        QVERIFY(selected());
        Trigger(ID_EDIT_REDO);
        QCOMPARE(doc->GetPicture()->GetWidth(), 41u);
        QVERIFY(!selected() && doc->SelectionPoints().empty());
        Trigger(ID_EDIT_UNDO);
        QVERIFY(selected());
        // Escape gives up a finished selection too.
        QTest::keyClick(ActiveView(), Qt::Key_Escape);
        QVERIFY(!Shown(ID_CROP)->isEnabled());
        QVERIFY(doc->SelectionPoints().empty());
        // The undo had brought the level back to 0, and giving up a selection adds no step of its
        // own.
        QCOMPARE(doc->History().Level(), 0);
    }
};

KESTRIX_EDITOR_TEST(CMouseToolTest)
KESTRIX_EDITOR_TEST(CEditorMouseToolTest)

#include "test_mouse_tools.moc"
