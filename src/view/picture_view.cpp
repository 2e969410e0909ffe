/*
 * Shows a document's picture, scrolled and zoomed or fitted to the window, and runs the commands
 * that need the interface. The document owns the picture, zoom, tool and selection points;
 * OnUpdate derives the scroll ranges from them, and paintEvent renders the exposed area into
 * m_frame and copies it to the viewport. While the document is busy, m_frame is painted as it
 * stands. Mouse events go to m_tools, which calls back for picture coordinates and the selection
 * outline.
 */
#include "view/picture_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

#include "document/app_state.h"
#include "document/commands.h"
#include "document/document.h"
#include "document/document_host.h"
#include "document/text_format.h"
#include "platform/message_box.h"
#include "view/picture_image.h"
#include "view/selection_outline.h"
#include "view/text_tool_dialog.h"
#include "view/view_printer.h"
#include "view/zoom.h"

namespace {

constexpr const char* kProgressText = "%d %%";
constexpr const char* kReadoutText = "x: %d y: %d  idx: %d";
constexpr const char* kReadoutColourText = "  RGBA: (%d, %d, %d, %d)";
const QColor kHatchColour(191, 191, 191);
// The hatch pattern repeats every 8 pixels; its origin follows the picture while scrolling.
constexpr int kHatchPeriod = 8;
constexpr int kAntsIntervalMs = 333;
constexpr int kAntsPhases = 8;
// More points than a line: the outline encloses something.
constexpr size_t kMinOutlinePoints = 3;
constexpr const char* kClipboardFailedText = "Unable to set Clipboard data";
// A document without a picture gets a window a picture could appear in.
constexpr QSize kEmptyViewSize(320, 240);

}  // namespace

const std::vector<SCommandText>& ViewCommands() {
    static const std::vector<SCommandText> commands = {
        {ID_VIEW_ZOOM_IN, "Zoom &In\tCtrl++"},
        {ID_VIEW_ZOOM_OUT, "Zoom &Out\tCtrl+-"},
        {ID_VIEW_ZOOM_NORMAL, "&Normal Viewing (1:1)\tCtrl+0"},
        {ID_FILE_PRINT, "&Print...\tCtrl+P"},
        {ID_FILE_PRINT_DIRECT, "Quick Print"},
        {ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
    };
    return commands;
}

bool& CPictureView::PrintFit() { return GetDocument()->App().m_settings.m_print_fit; }

CPictureView::CPictureView(CPictureDocument* document, QWidget* parent) : CViewBase(document, parent) {
    // Tracking delivers moves without a pressed button, which the readout and the cursor need. The
    // viewport can do without a background fill because paintEvent covers the whole exposed area
    // from m_frame.
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

bool CPictureView::CanReadPicture() const { return GetDocument()->HasPicture() && !GetDocument()->IsBusy(); }

QSize CPictureView::ZoomedSize() const {
    const CPicture* picture = GetDocument()->GetPicture();
    const float zoom = GetDocument()->GetZoom();
    // Truncated, not rounded: 333 pixels at zoom 0.5 give 166. Needs a picture.
    return QSize(int(float(picture->GetWidth()) * zoom), int(float(picture->GetHeight()) * zoom));
}

QSize CPictureView::IdealSize() const {
    if (!GetDocument()->HasPicture()) return kEmptyViewSize;
    return CanReadPicture() ? ZoomedSize() : m_extent;
}

void CPictureView::SetExtent(QSize extent) {
    m_extent = extent;
    // A picture that fits the view without scroll bars needs none, whether they show now or not.
    const QSize inner = size() - QSize(2 * frameWidth(), 2 * frameWidth());
    const bool fits = extent.width() <= inner.width() && extent.height() <= inner.height();
    const QSize client = fits ? inner : viewport()->size();
    // An extent of 1000 in a client 600 wide gives the range 0 to 400, so the last position shows
    // the right edge. The zero extent of a stretched picture leaves nothing to scroll.
    horizontalScrollBar()->setRange(0, std::max(0, extent.width() - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setRange(0, std::max(0, extent.height() - client.height()));
    verticalScrollBar()->setPageStep(client.height());
}

void CPictureView::OnUpdate(int hint) {
    if (CanReadPicture()) {
        const QSize extent = GetDocument()->GetStretch() ? QSize(0, 0) : ZoomedSize();
        if (hint == HINT_REFIT) {
            // Keep the same part of the picture in view across a change of zoom.
            const QSize old = m_extent;
            // Read before SetExtent, whose new ranges may clamp both values.
            const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
            SetExtent(extent);
            if (!GetDocument()->GetPicture()->SelectionIsValid()) StopSelectionAnts();
            // Position 200 in an old width of 800 becomes 1600 * 200 / 800 = 400 in a new width of
            // 1600; the product is 64-bit so that it cannot overflow an int. A zero old extent, as
            // after stretching, has no position to scale and would divide by zero.
            if (old.width() != 0 && old.height() != 0) {
                const QSize client = viewport()->size();
                horizontalScrollBar()->setValue(
                    extent.width() > client.width() ? int(qint64(extent.width()) * x / old.width()) : 0);
                verticalScrollBar()->setValue(
                    extent.height() > client.height() ? int(qint64(extent.height()) * y / old.height()) : 0);
            }
        } else {
            SetExtent(extent);
        }
    }
    viewport()->update();
}

void CPictureView::OnOperationProgress(int percent) {
    GetDocument()->Host().SetStatusPane(STATUS_PANE_TIME, FormatText(kProgressText, percent));
}

void CPictureView::OnOperationFinished() {
    CPictureDocument& doc = *GetDocument();
    doc.UpdateAllViews(HINT_REFIT);
    doc.UpdateStatusPanes();
    // Comes last, so the views and panes are already brought up to date when the message appears.
    // An empty text means there is nothing to report.
    if (const std::string failure = doc.TakeOperationFailure(); !failure.empty()) doc.Host().ShowMessage(failure);
}

bool CPictureView::UpdateCommand(int id, SCommandUi& ui) {
    const CPictureDocument& document = *GetDocument();
    // A stretched picture ignores the zoom, so the three zoom commands are disabled for it.
    const bool zooming = !document.GetStretch();
    switch (id) {
    case ID_VIEW_ZOOM_IN: ui.enabled = zooming && CanZoomIn(document.GetZoom()); return true;
    case ID_VIEW_ZOOM_OUT: ui.enabled = zooming && CanZoomOut(document.GetZoom()); return true;
    case ID_VIEW_ZOOM_NORMAL: ui.enabled = zooming && document.GetZoom() != kNormalZoom; return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW: ui.enabled = CanReadPicture(); return true;
    // The document's rule; the view runs it because the clipboard is the interface's.
    case ID_EDIT_COPY: ui.enabled = EvaluateCommand(*GetDocument(), id).enabled; return true;
    // The document's rule and check mark; the view runs it because the dialog is the interface's.
    case ID_TOOL_TEXT: {
        const SCommandState state = EvaluateCommand(*GetDocument(), id);
        ui.enabled = state.enabled;
        ui.checked = state.checked;
        return true;
    }
    default: return false;
    }
}

void CPictureView::RunCommand(int id) {
    const float zoom = GetDocument()->GetZoom();
    switch (id) {
    case ID_VIEW_ZOOM_IN: SetZoom(ZoomedIn(zoom)); break;
    case ID_VIEW_ZOOM_OUT: SetZoom(ZoomedOut(zoom)); break;
    case ID_VIEW_ZOOM_NORMAL: SetZoom(kNormalZoom); break;
    // The print commands follow the picture pointer without a check and rely on UpdateCommand
    // having enabled them.
    case ID_FILE_PRINT: RunPrint(*GetDocument()->GetPicture(), this, true, PrintFit()); break;
    case ID_FILE_PRINT_DIRECT: RunPrint(*GetDocument()->GetPicture(), this, false, PrintFit()); break;
    case ID_FILE_PRINT_PREVIEW: RunPrintPreview(*GetDocument()->GetPicture(), this, PrintFit()); break;
    case ID_EDIT_COPY: OnEditCopy(); break;
    case ID_TOOL_TEXT: OnToolText(); break;
    default: break;
    }
}

void CPictureView::SetZoom(float zoom) {
    GetDocument()->SetZoom(zoom);
    GetDocument()->UpdateAllViews(HINT_REFIT);
    GetDocument()->UpdateStatusPanes();
}

QPoint CPictureView::ScreenToImage(QPoint point) const {
    const CPicture* picture = GetDocument()->GetPicture();
    if (GetDocument()->GetStretch()) {
        const QRect fitted = FittedRect();
        const QPoint inside = point - fitted.topLeft();
        // Tested before scaling, because integer division rounds toward zero and would turn a
        // point just left of the picture into pixel 0. Points past the right or bottom edge give
        // values beyond the picture's size, which PixelReadout tests for.
        if (fitted.isEmpty() || inside.x() < 0 || inside.y() < 0) return {-1, -1};
        // For a picture 400 wide, fitted to 200 and starting at x 50, point 150 lies 100 inside
        // and gives 100 * 400 / 200 = 200.
        return QPoint(int(qint64(inside.x()) * picture->GetWidth() / fitted.width()),
                      int(qint64(inside.y()) * picture->GetHeight() / fitted.height()));
    }
    const float zoom = GetDocument()->GetZoom();
    return QPoint(int(float(point.x() + horizontalScrollBar()->value()) / zoom),
                  int(float(point.y() + verticalScrollBar()->value()) / zoom));
}

QString CPictureView::PixelReadout(QPoint point) const {
    const CPicture* picture = GetDocument()->GetPicture();
    const QPoint pixel = ScreenToImage(point);
    // The viewport point is tested as well, since at zoom 8 a position of -1 truncates to pixel 0.
    if (point.x() < 0 || point.y() < 0 || pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= long(picture->GetWidth()) ||
        pixel.y() >= long(picture->GetHeight()))
        return QStringLiteral(" ");
    // The picture counts its rows from the bottom: at height 100, the top row 0 is row 99.
    const long x = pixel.x(), row = long(picture->GetHeight()) - 1 - pixel.y();
    const RGBQUAD* palette = picture->GetPalette();
    const int index = palette ? picture->GetPixelIndex(x, row) : 0;
    const RGBQUAD colour = picture->GetPixelColor(x, row, false);
    const int alpha = picture->AlphaIsValid() ? picture->AlphaGet(x, row) : palette ? palette[index].rgbReserved : 0;
    return QString::fromStdString(
        FormatText(kReadoutText, pixel.x(), pixel.y(), index) +
        FormatText(kReadoutColourText, colour.rgbRed, colour.rgbGreen, colour.rgbBlue, alpha));
}

void CPictureView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (CanReadPicture()) GetDocument()->Host().SetStatusPane(STATUS_PANE_PROMPT, PixelReadout(point).toStdString());
    if (event->buttons() & Qt::LeftButton) m_tools.MouseMoveWithLeftButton(point);
    ShowToolCursor();
    CViewBase::mouseMoveEvent(event);
}

void CPictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_tools.LeftButtonDown(event->position().toPoint());
    } else if (event->button() == Qt::RightButton && m_tools.RightButtonDown()) {
        event->accept();
        return;
    }
    ShowToolCursor();
    CViewBase::mousePressEvent(event);
}

void CPictureView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_tools.LeftButtonUp();
    ShowToolCursor();
    CViewBase::mouseReleaseEvent(event);
}

void CPictureView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_tools.AbandonSelection()) {
        event->accept();
        return;
    }
    CViewBase::keyPressEvent(event);
}

void CPictureView::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted even when no menu opens, so that the event does not go on to the parent widget.
    event->accept();
    if (m_tools.ShowsContextMenu()) emit ContextMenuRequested(event->globalPos());
}

// Called after each move, press and release, since the cursor depends on the tool, the pending
// pick and the current press, which these events can change.
void CPictureView::ShowToolCursor() { viewport()->setCursor(m_tools.Cursor()); }

void CPictureView::focusInEvent(QFocusEvent* event) {
    CViewBase::focusInEvent(event);
    GetDocument()->UpdateStatusPanes();
}

void CPictureView::resizeEvent(QResizeEvent* event) {
    CViewBase::resizeEvent(event);
    // The extent is unchanged, but the scroll ranges also depend on the window's size.
    SetExtent(m_extent);
}

// Hatch, picture and outline are all placed from the scroll bars at paint time, so the whole
// viewport is repainted.
void CPictureView::scrollContentsBy(int, int) { viewport()->update(); }

void CPictureView::RenderArea(const QRect& area) {
    const int scrollX = horizontalScrollBar()->value(), scrollY = verticalScrollBar()->value();
    {
        // The enclosing block ends this painter before the buffer below writes to the same image
        // directly.
        QPainter painter(&m_frame);
        painter.setClipRect(area);
        painter.fillRect(area, palette().color(QPalette::Base));
        // Scrolled by 13, the brush starts at -5, which keeps the hatch fixed to the picture.
        painter.setBrushOrigin(-(scrollX % kHatchPeriod), -(scrollY % kHatchPeriod));
        painter.fillRect(area, QBrush(kHatchColour, Qt::DiagCrossPattern));
    }
    if (!CanReadPicture()) return;
    const CPicture& picture = *GetDocument()->GetPicture();
    const QRect placed = PictureRect();
    SDisplayBuffer target = DisplayBufferOf(m_frame, area);
    // Positions count from the area's corner, where the buffer starts: scrolled by 30, with the
    // area starting at 100, the picture begins at -130.
    picture.Draw(target, placed.left() - area.left(), placed.top() - area.top(), placed.width(), placed.height());
    // Only what is shown is converted, so a repaint costs the window's size, not the picture's.
    m_display_colours.Convert(picture.GetMetadata().icc, m_frame, placed & area);
}

QRect CPictureView::FittedRect() const {
    const CPicture& picture = *GetDocument()->GetPicture();
    // Kept to at least one pixel each way, because ScreenToImage divides by this size. A picture
    // of 1000 x 1 in a viewport of 500 x 300 scales to 500 x 0, becomes 500 x 1 and is placed 149
    // from the top.
    const QSize fitted = QSize(int(picture.GetWidth()), int(picture.GetHeight()))
                             .scaled(viewport()->size(), Qt::KeepAspectRatio)
                             .expandedTo(QSize(1, 1));
    return QRect(QPoint((viewport()->width() - fitted.width()) / 2, (viewport()->height() - fitted.height()) / 2),
                 fitted);
}

QRect CPictureView::PictureRect() const {
    const CPictureDocument& document = *GetDocument();
    if (document.GetStretch()) return FittedRect();
    const QPoint origin = -ScrollPosition();
    if (document.GetZoom() != kNormalZoom) return QRect(origin, ZoomedSize());
    const CPicture& picture = *document.GetPicture();
    return QRect(origin, QSize(static_cast<int>(picture.GetWidth()), static_cast<int>(picture.GetHeight())));
}

void CPictureView::paintEvent(QPaintEvent* event) {
    // The new frame is filled at once because RenderArea is skipped while the document is busy,
    // and a fresh QImage holds undefined pixels.
    if (m_frame.size() != viewport()->size()) {
        m_frame = QImage(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        m_frame.fill(palette().color(QPalette::Base));
    }
    const QRect area = event->rect() & m_frame.rect();
    // While an operation changes the picture the window keeps showing what it showed before.
    if (!GetDocument()->IsBusy() && !area.isEmpty()) RenderArea(area);
    QPainter painter(viewport());
    painter.drawImage(area.topLeft(), m_frame, area);
    // Drawn on the viewport and not into m_frame, so the stored picture stays free of old dots.
    // The request flag covers a drag, when the timer is stopped, and lasts for one paint.
    if (m_outline_requested || SelectionAntsRunning()) PaintSelectionOutline(painter, area);
    m_outline_requested = false;
}

bool CPictureView::HasSelectionOutline() const { return GetDocument()->SelectionPoints().size() >= kMinOutlinePoints; }

COutlineScale CPictureView::OutlineScale() const {
    if (!GetDocument()->GetStretch() || !GetDocument()->HasPicture()) return GetDocument()->GetZoom();
    const CPicture& picture = *GetDocument()->GetPicture();
    const QRect fitted = FittedRect();
    // Each axis has its own ratio, since the fitted size is in whole pixels and can differ
    // slightly from the picture's proportions.
    return COutlineScale(float(fitted.width()) / float(std::max(1u, picture.GetWidth())),
                         float(fitted.height()) / float(std::max(1u, picture.GetHeight())));
}

QPoint CPictureView::OutlineOrigin() const {
    if (!GetDocument()->GetStretch() || !GetDocument()->HasPicture()) return ScrollPosition();
    // The origin is the viewport's corner measured from the picture's: a picture fitted at x 50
    // gives -50, just as one scrolled by 50 gives 50.
    return -FittedRect().topLeft();
}

QPoint CPictureView::ScrollPosition() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

void CPictureView::StartSelectionAnts() {
    // Does nothing for fewer than three points, so AbandonSelection can call it after restoring an
    // empty polygon.
    if (HasSelectionOutline()) m_ants_timer.start(kAntsIntervalMs, this);
}

void CPictureView::StopSelectionAnts() { m_ants_timer.stop(); }

void CPictureView::ResetSelectionOutline() {
    StopSelectionAnts();
    m_ants_phase = 0;
}

void CPictureView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_ants_timer.timerId()) {
        CViewBase::timerEvent(event);
        return;
    }
    // The phase runs from 0 to 7 and wraps. The call below only requests a repaint; the dots are
    // traced in paintEvent.
    m_ants_phase = (m_ants_phase + 1) % kAntsPhases;
    DrawSelectionOutline();
}

void CPictureView::DrawSelectionOutline() {
    if (!HasSelectionOutline()) return;
    // Only the outline's box is repainted, the picture under it first, so each step stays cheap.
    const QRect box =
        SelectionOutlineBounds(GetDocument()->SelectionPoints(), OutlineScale(), OutlineOrigin()) & viewport()->rect();
    if (box.isEmpty()) return;
    m_outline_requested = true;
    viewport()->update(box);
}

void CPictureView::PaintSelectionOutline(QPainter& painter, const QRect& area) {
    if (!HasSelectionOutline()) return;
    // Each paint starts from the current phase, so repaints between two timer steps do not advance
    // the dashes.
    m_dash_count = m_ants_phase;
    const SAntsDots dots =
        TraceSelectionOutline(GetDocument()->SelectionPoints(), OutlineScale(), OutlineOrigin(), area, m_dash_count);
    painter.setPen(Qt::white);
    painter.drawPoints(dots.white);
    painter.setPen(Qt::black);
    painter.drawPoints(dots.black);
}

void CPictureView::OnEditCopy() {
    const QImage image = PictureToImage(*GetDocument()->GetPicture());
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!image.isNull()) clipboard->setImage(image);
    // The clipboard is read back because setImage returns no result. The null test is still
    // needed, as an image copied earlier would otherwise pass for success.
    const QMimeData* mime = clipboard->mimeData();
    if (image.isNull() || !mime || !mime->hasImage()) ShowMessageBox(this, kClipboardFailedText);
}

void CPictureView::OnToolText() {
    CPictureDocument& document = *GetDocument();
    if (!document.HasPicture()) return;
    CTextToolDialog dialog(document.TextStamp(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The stamp is stored before the tool is switched, because the Text tool's next click uses it.
    // A cancelled dialog leaves both as they were.
    document.SetTextStamp(dialog.Stamp());
    document.SetTool(CTool::Text);
}
