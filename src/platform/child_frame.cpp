#include "platform/child_frame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>

#include "document/command_dispatch.h"
#include "document/commands.h"
#include "platform/view_base.h"

namespace {
// Room kept free right of and below a frame that is sized to its picture.
constexpr int kFitMargin = 12;
// However small its picture, a frame's title bar shows its buttons and the start of its title.
constexpr int kTitleBarButtons = 3;
const QString kShortestTitle = QStringLiteral("Wwwwwwww");

}  // namespace

CChildFrame::CChildFrame(std::unique_ptr<CPictureDocument> document)
    : m_document(std::move(document)), m_target(*m_document, [this] { UpdateTitle(); }) {
    setAttribute(Qt::WA_DeleteOnClose);
    UpdateTitle();
    // The window menu's keys belong to the editor's own commands (File > Close, Ctrl+W and Ctrl+F4).
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions()) action->setShortcuts({});
    const int button = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    setMinimumWidth((kTitleBarButtons + 1) * button + fontMetrics().horizontalAdvance(kShortestTitle));
}

CChildFrame::~CChildFrame() {
    // The view goes first: it may still be asked to paint while the document winds down.
    delete m_view;
    m_view = nullptr;
    m_document.reset();
}

void CChildFrame::SetView(CViewBase* view) {
    m_view = view;
    setWidget(view);
}

void CChildFrame::FitToView() {
    if (!m_view) return;
    const QSize ideal = m_view->IdealSize();
    m_fitted_size = ideal;
    if (isMinimized() || isMaximized() || !mdiArea()) return;
    // The whole frame, title and borders included, stays inside the workspace's visible area.
    const QSize room = mdiArea()->viewport()->size() - QSize(x(), y()) - QSize(kFitMargin, kFitMargin);
    // Measured without the scroll bars, which go once the picture fits.
    const int border = 2 * m_view->frameWidth();
    const QSize decoration = size() - m_view->size() + QSize(border, border);
    resize(std::max(minimumWidth(), std::min(room.width(), ideal.width() + decoration.width())),
           std::min(room.height(), ideal.height() + decoration.height()));
}

bool CChildFrame::NeedsRefit() const { return m_view && m_view->IdealSize() != m_fitted_size; }

void CChildFrame::UpdateTitle() { setWindowTitle(QString::fromStdString(m_document->GetTitle())); }

void CChildFrame::Discard() {
    m_discard = true;
    close();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (m_discard || SaveModified()) event->accept();
    else event->ignore();
}

bool CChildFrame::HasUnsavedChanges() {
    return m_document->HasPicture() && EvaluateCommand(*m_document, ID_FILE_SAVE).enabled;
}

bool CChildFrame::SaveChanges() {
    RunDocumentCommand(*m_document, ID_FILE_SAVE);
    return !HasUnsavedChanges();
}

bool CChildFrame::SaveModified() {
    if (!HasUnsavedChanges()) return true;
    const auto answer =
        QMessageBox::question(this, QStringLiteral("Kestrix"),
                              QStringLiteral("Save changes to %1?").arg(QString::fromStdString(m_document->GetTitle())),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::No) return true;
    if (answer == QMessageBox::Cancel) return false;
    return SaveChanges();
}
