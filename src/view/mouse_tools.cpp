/*
 * Turns the view's mouse events into scrolling, zooming, text stamps, colour picks and a
 * hand-drawn selection. LeftButtonDown decides from the document's tool, pending pick and busy
 * state what a press means and leaves that in m_press, which moves and the release then follow.
 * The polygon grows in the document's SelectionPoints, with the former one held in
 * m_points_before, and is handed to CommitSelectionPolygon on release.
 */
#include "view/mouse_tools.h"

#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include "document/document.h"
#include "document/document_host.h"
#include "document/mouse_tool_commands.h"
#include "platform/view_base.h"
#include "view/view_commands.h"

namespace {

SPoint ToKPoint(QPoint point) { return SPoint{point.x(), point.y()}; }

// A magnifying glass whose hot spot is the lens's centre.
QCursor MagnifierCursor() {
    constexpr int kSide = 32, kLens = 18, kCentre = 12;
    QPixmap pixmap(kSide, kSide);
    // A new pixmap's contents are undefined, so it is cleared first. Handle and lens are each
    // drawn twice: the wider white stroke shows around the black one and keeps the cursor visible
    // over dark pictures.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(kCentre + 6, kCentre + 6, kSide - 4, kSide - 4);
    painter.drawEllipse(QPoint(kCentre, kCentre), kLens / 2, kLens / 2);
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(kCentre + 6, kCentre + 6, kSide - 4, kSide - 4);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(255, 255, 255, 96));
    painter.drawEllipse(QPoint(kCentre, kCentre), kLens / 2, kLens / 2);
    return QCursor(pixmap, kCentre, kCentre);
}

}  // namespace

CPictureDocument& CMouseTools::Document() const { return *m_view.GetDocument(); }

void CMouseTools::LeftButtonDown(QPoint point) {
    CPictureDocument& doc = Document();
    const bool busy = doc.IsBusy();
    const CPickKind pick = doc.PendingPick();
    const CTool tool = doc.GetTool();
    m_press = CPress::None;
    switch (tool) {
    case CTool::Move:
        if (doc.HasPicture()) {
            m_down_point = point;
            m_down_scroll = QPoint(m_view.horizontalScrollBar()->value(), m_view.verticalScrollBar()->value());
            m_press = CPress::Scroll;
        }
        break;
    case CTool::Zoom:
        if (pick == CPickKind::None) RunViewCommand(ID_VIEW_ZOOM_IN);
        break;
    case CTool::Text:
        // The text waits for a click that may change the picture.
        if (busy) return RefuseWhileBusy();
        doc.SetTool(CTool::TextPlaced);
        if (doc.HasPicture() && StampText(doc, ToKPoint(m_drawing.ScreenToImage(point)))) m_view.viewport()->update();
        break;
    case CTool::Select:
    case CTool::TextPlaced: break;
    }
    if (pick != CPickKind::None) {
        m_press = CPress::None;
        // Refused with the pick still pending, so the user can click again after the operation.
        // Otherwise it is cleared before it runs and takes one click only.
        if (busy) return RefuseWhileBusy();
        doc.SetPendingPick(CPickKind::None);
        RunPick(pick, point);
        return;
    }
    // The polygon and the picture's selection stay as they are while an operation runs.
    if (busy) {
        // A Scroll press set above is left in place, so the picture can still be dragged during an
        // operation.
        if (tool == CTool::Select) RefuseWhileBusy();
        return;
    }
    m_drawing.ResetSelectionOutline();
    // The old polygon is set aside for AbandonSelection. The clear is needed because a moved-from
    // vector has unspecified contents.
    m_points_before = std::move(doc.SelectionPoints());
    doc.SelectionPoints().clear();
    // A press that neither scrolls nor draws becomes Click, so that its release still reaches
    // CommitSelectionPolygon, with an empty polygon.
    if (tool == CTool::Select) m_press = CPress::Select;
    else if (m_press == CPress::None) m_press = CPress::Click;
}

void CMouseTools::MouseMoveWithLeftButton(QPoint point) {
    switch (m_press) {
    case CPress::Scroll: {
        // A picture that fits the window has nothing to scroll: the position stays 0.
        QScrollBar* horizontal = m_view.horizontalScrollBar();
        QScrollBar* vertical = m_view.verticalScrollBar();
        // With scroll 40 at the press, pressed at 100 and now at 70, the value is 40 + 100 - 70 =
        // 70. Measuring from the press, not the last move, keeps clamped steps from adding up.
        horizontal->setValue(horizontal->maximum() > 0 ? m_down_scroll.x() + m_down_point.x() - point.x() : 0);
        vertical->setValue(vertical->maximum() > 0 ? m_down_scroll.y() + m_down_point.y() - point.y() : 0);
        m_view.viewport()->update();
        break;
    }
    case CPress::Select: {
        std::vector<SPoint>& points = Document().SelectionPoints();
        // Points are kept in picture pixels, so they do not depend on the scroll position. The
        // press itself adds none; the first comes from the first move. Beyond the limit, points
        // are dropped.
        if (points.size() < kMaxDrawnSelectionPoints) points.push_back(ToKPoint(m_drawing.ScreenToImage(point)));
        m_drawing.DrawSelectionOutline();
        break;
    }
    case CPress::Click:
    case CPress::None: break;
    }
}

void CMouseTools::LeftButtonUp() {
    const CPress press = m_press;
    m_press = CPress::None;
    m_points_before.clear();
    if (press == CPress::None || !Document().HasPicture()) return;
    // Anything but a polygon of three points or more removes the selection.
    if (CommitSelectionPolygon(Document())) m_drawing.StartSelectionAnts();
    m_view.viewport()->update();
}

bool CMouseTools::RightButtonDown() {
    if (Document().GetTool() != CTool::Zoom) return false;
    if (Document().PendingPick() == CPickKind::None) RunViewCommand(ID_VIEW_ZOOM_OUT);
    return true;
}

bool CMouseTools::ShowsContextMenu() const { return Document().GetTool() != CTool::Zoom; }

bool CMouseTools::AbandonSelection() {
    // Outside a drag, Escape gives up the selection made before.
    if (m_press != CPress::Select) {
        if (!ClearSelection(Document())) return false;
        m_view.viewport()->update();
        return true;
    }
    // With no press left, the coming release commits nothing, so the picture's own selection stays
    // as it was before the drag.
    m_press = CPress::None;
    Document().SelectionPoints() = std::move(m_points_before);
    m_points_before.clear();
    m_drawing.StartSelectionAnts();
    m_view.viewport()->update();
    return true;
}

QCursor CMouseTools::Cursor() const {
    if (Document().PendingPick() != CPickKind::None) return Qt::PointingHandCursor;
    switch (Document().GetTool()) {
    case CTool::Move: return m_press == CPress::Scroll ? Qt::SizeAllCursor : Qt::OpenHandCursor;
    case CTool::Select: return Qt::CrossCursor;
    case CTool::Zoom: {
        // Built on first use, since a pixmap needs the running application, and then reused.
        static const QCursor magnifier = MagnifierCursor();
        return magnifier;
    }
    case CTool::Text: return Qt::IBeamCursor;
    case CTool::TextPlaced: break;
    }
    return Qt::ArrowCursor;
}

void CMouseTools::RunPick(CPickKind kind, QPoint point) {
    CPictureDocument& doc = Document();
    const SPoint pixel = ToKPoint(m_drawing.ScreenToImage(point));
    switch (kind) {
    case CPickKind::Transparency: SetTransparencyFromPixel(doc, pixel); break;
    case CPickKind::ChangeColour: m_drawing.PickedColourToChange(PickColourToChange(doc, pixel)); break;
    case CPickKind::None: break;
    }
}

void CMouseTools::RunViewCommand(int id) {
    SCommandUi ui;
    // The rule is asked at each click, so zooming in at the largest zoom does nothing.
    if (m_view.UpdateCommand(id, ui) && ui.enabled) m_view.RunCommand(id);
}

void CMouseTools::RefuseWhileBusy() {
    m_press = CPress::None;
    Document().Host().SetStatusPane(STATUS_PANE_PROMPT, CPictureDocument::kBusyText);
}
