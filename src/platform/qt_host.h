#pragma once
// The document's host interface on Qt widgets: views, status panes, message boxes, file dialogs,
// new documents, and the worker's messages delivered on the interface thread.
#include <QObject>
#include <functional>
#include <string>

#include "document/document_host.h"

class CDocTemplate;
class CStatusPanes;
class CViewBase;
class QWidget;

class CQtDocumentHost : public QObject, public CDocumentHost {
    Q_OBJECT
public:
    CQtDocumentHost(CStatusPanes& panes, QWidget* dialogParent);
    void SetTemplate(CDocTemplate* docTemplate) { m_template = docTemplate; }
    // Where the files documents are opened from or saved to are reported.
    void SetRecentFileSink(std::function<void(const std::string&)> sink) { m_recent_file_sink = std::move(sink); }

    void UpdateAllViews(CPictureDocument& doc, int hint) override;
    void SetStatusPane(int pane, const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowNotice(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    bool RunFileDialog(SFileDialogState& state) override;
    bool RunIconDialog(SIconDialogState& state) override;
    CPictureDocument* NewDocument() override;
    void PostProgress(CPictureDocument& doc, int percent) override;
    void PostOperationFinished(CPictureDocument& doc) override;
    void SetWaitCursor(bool waiting) override;
    void AddToRecentFileList(const std::string& path) override;

signals:
    // After a document's views were updated: its picture or the way it is shown changed.
    void ViewsUpdated();

private:
    // Runs on the interface thread, when the document still has a view.
    void PostToView(const CPictureDocument& doc, std::function<void(CViewBase&)> deliver);

    CStatusPanes& m_panes;
    QWidget* m_dialog_parent;
    CDocTemplate* m_template = nullptr;
    std::function<void(const std::string&)> m_recent_file_sink;
};
