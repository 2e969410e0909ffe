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

void CQtDocumentHost::UpdateAllViews(CDemoDoc& doc, int hint) {
    CChildFrame* frame = m_template ? m_template->FrameOf(&doc) : nullptr;
    if (!frame) return;
    frame->UpdateTitle();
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

bool CQtDocumentHost::AskOkCancel(const std::string& text) {
    return AskOkCancelBox(m_dialog_parent, QString::fromStdString(text));
}

bool CQtDocumentHost::RunFileDialog(SFileDialogState& state) {
    CMyFileDialog dialog(state, m_dialog_parent);
    const bool confirmed = dialog.Run();
    state = dialog.State();
    return confirmed;
}

bool CQtDocumentHost::RunIconDialog(SIconDialogState& state) {
    CIconFileDialog dialog(state, m_dialog_parent);
    const bool confirmed = dialog.Run();
    state = dialog.State();
    return confirmed;
}

CDemoDoc* CQtDocumentHost::NewDocument() { return m_template ? m_template->OpenDocumentFile({}) : nullptr; }

void CQtDocumentHost::PostViewMessage(CDemoDoc& doc, int message, int value) {
    const CDemoDoc* target = &doc;
    QMetaObject::invokeMethod(
        this, [this, target, message, value] { DeliverViewMessage(target, message, value); }, Qt::QueuedConnection);
}

void CQtDocumentHost::DeliverViewMessage(const CDemoDoc* doc, int message, int value) {
    // The document may have closed since the message was posted.
    CChildFrame* frame = m_template ? m_template->FrameOf(doc) : nullptr;
    if (!frame || !frame->View()) return;
    if (message == WM_IMAGE_PROGRESS) frame->View()->OnImageProgress(value);
    else if (message == WM_IMAGE_REFRESH) frame->View()->OnImageRefresh();
}

void CQtDocumentHost::SetWaitCursor(bool waiting) {
    if (waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void CQtDocumentHost::AddToRecentFileList(const std::string& path) {
    if (m_recent_file_sink) m_recent_file_sink(path);
}
