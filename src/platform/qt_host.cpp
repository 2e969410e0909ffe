#include "platform/qt_host.h"

#include <QApplication>
#include <QFileDialog>

#include "document/document.h"
#include "document/file_prompt.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"
#include "platform/message_box.h"
#include "platform/status_panes.h"
#include "platform/view_base.h"

namespace {

QString QtFilter(const CFileFilter& filter) {
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(filter.name),
                                         QString::fromStdString(filter.patterns).replace(';', ' '));
}

// The name part of a file dialog: both picture dialogs share these fields.
template <typename State>
bool RunPlainFileDialog(QWidget* parent, State& state, bool open) {
    QFileDialog dialog(parent, QString::fromStdString(state.m_title));
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters;
    for (const CFileFilter& filter : state.m_filters) filters << QtFilter(filter);
    dialog.setNameFilters(filters);
    if (state.m_filter_index >= 1 && state.m_filter_index <= filters.size())
        dialog.selectNameFilter(filters[state.m_filter_index - 1]);
    dialog.setDefaultSuffix(QString::fromStdString(state.m_default_extension));
    if (!state.m_file_name.empty()) dialog.selectFile(QString::fromStdString(state.m_file_name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    state.m_file_name = dialog.selectedFiles().first().toStdString();
    state.m_filter_index = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

}  // namespace

CQtDocumentHost::CQtDocumentHost(CStatusPanes& panes, QWidget* dialogParent)
    : m_panes(panes), m_dialog_parent(dialogParent) {}

void CQtDocumentHost::UpdateAllViews(CDemoDoc& doc, int hint) {
    CChildFrame* frame = m_template ? m_template->FrameOf(&doc) : nullptr;
    if (!frame) return;
    frame->UpdateTitle();
    if (!frame->View()) return;
    frame->View()->OnUpdate(hint);
    if (hint == HINT_REFIT) frame->FitToView();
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

bool CQtDocumentHost::RunFileDialog(CFileDialogState& state) {
    return RunPlainFileDialog(m_dialog_parent, state, state.m_open);
}

bool CQtDocumentHost::RunIconDialog(CIconDialogState& state) {
    return RunPlainFileDialog(m_dialog_parent, state, false);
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
