/*
 * Carries a document's requests to the Qt widgets: view updates, status text, message boxes, file
 * dialogs and the wait cursor. Documents are matched to their frames through the template; until
 * one is set, updates and posted messages are dropped and NewDocument returns null. Progress and
 * completion pass through PostToView, which queues them to this object's thread, while the other
 * methods act directly on the caller's.
 */
#include "platform/qt_host.h"

#include <QApplication>

#include "document/document.h"
#include "document/file_prompt.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"
#include "platform/image_file_dialog.h"
#include "platform/message_box.h"
#include "platform/status_panes.h"
#include "platform/view_base.h"

CQtDocumentHost::CQtDocumentHost(CStatusPanes& panes, QWidget* dialogParent)
    : m_panes(panes), m_dialog_parent(dialogParent) {}

void CQtDocumentHost::UpdateAllViews(CPictureDocument& doc, int hint) {
    CChildFrame* frame = m_template ? m_template->FrameOf(&doc) : nullptr;
    if (!frame) return;
    frame->UpdateTitle();
    // The title is refreshed even for a frame without a view; the rest needs one, so ViewsUpdated
    // is not emitted here.
    if (!frame->View()) return;
    // Effects replace the picture and ask only for a repaint; a picture of a new size refits.
    if (hint != HINT_REFIT && !doc.IsBusy() && frame->NeedsRefit()) hint = HINT_REFIT;
    frame->View()->OnUpdate(hint);
    if (hint == HINT_REFIT) frame->FitToView();
    emit ViewsUpdated();
}

void CQtDocumentHost::SetStatusPane(int pane, const std::string& text) {
    m_panes.SetPaneText(pane, QString::fromStdString(text));
}

void CQtDocumentHost::ShowMessage(const std::string& text) {
    ShowMessageBox(m_dialog_parent, QString::fromStdString(text));
}

void CQtDocumentHost::ShowNotice(const std::string& text) {
    ShowInformationBox(m_dialog_parent, QString::fromStdString(text));
}

bool CQtDocumentHost::AskOkCancel(const std::string& text) {
    return AskOkCancelBox(m_dialog_parent, QString::fromStdString(text));
}

bool CQtDocumentHost::RunFileDialog(SFileDialogState& state) {
    CPictureFileDialog dialog(state, m_dialog_parent);
    const bool confirmed = dialog.Run();
    // The state is copied back on Cancel too, so only the return value tells the caller whether
    // the user confirmed.
    state = dialog.State();
    return confirmed;
}

bool CQtDocumentHost::RunIconDialog(SIconDialogState& state) {
    CIconFileDialog dialog(state, m_dialog_parent);
    const bool confirmed = dialog.Run();
    state = dialog.State();
    return confirmed;
}

CPictureDocument* CQtDocumentHost::NewDocument() { return m_template ? m_template->OpenDocumentFile({}) : nullptr; }

void CQtDocumentHost::PostProgress(CPictureDocument& doc, int percent) {
    // The percentage is captured by value because the lambda runs after this method has returned.
    PostToView(doc, [percent](CViewBase& view) { view.OnOperationProgress(percent); });
}

void CQtDocumentHost::PostOperationFinished(CPictureDocument& doc) {
    PostToView(doc, [](CViewBase& view) { view.OnOperationFinished(); });
}

void CQtDocumentHost::PostToView(const CPictureDocument& doc, std::function<void(CViewBase&)> deliver) {
    const CPictureDocument* target = &doc;
    // With this object as the context, Qt runs the lambda on its thread and drops it if the host
    // is destroyed first. The queued connection also makes the call return at once when it comes
    // from that same thread.
    QMetaObject::invokeMethod(
        this,
        [this, target, deliver = std::move(deliver)] {
            // The document may have closed since the news was posted.
            CChildFrame* frame = m_template ? m_template->FrameOf(target) : nullptr;
            if (frame && frame->View()) deliver(*frame->View());
        },
        Qt::QueuedConnection);
}

void CQtDocumentHost::SetWaitCursor(bool waiting) {
    // Qt keeps override cursors on a stack, so each true needs its own false: after two trues and
    // one false the wait cursor still shows.
    if (waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void CQtDocumentHost::AddToRecentFileList(const std::string& path) {
    // Calling an empty std::function throws, so without a sink the path is simply dropped.
    if (m_recent_file_sink) m_recent_file_sink(path);
}
