#pragma once
// The MDI child window of one document: owns the document and its view, titles itself after the
// document and asks to save a modified picture before it closes.
#include <QMdiSubWindow>
#include <memory>

#include "document/document.h"
#include "platform/document_target.h"

class CViewBase;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(std::unique_ptr<CPictureDocument> document);
    ~CChildFrame() override;

    CPictureDocument& Document() { return *m_document; }
    CDocumentTarget& DocumentTarget() { return m_target; }
    CViewBase* View() const { return m_view; }
    void SetView(CViewBase* view);

    // Sizes the frame to the view's ideal size, within the room the MDI area leaves.
    void FitToView();
    // The view's ideal size is no longer the one the frame was last fitted to.
    bool NeedsRefit() const;
    void UpdateTitle();
    // Closes without asking to save.
    void Discard();
    // The picture has changes no file holds, or exists only in memory.
    bool HasUnsavedChanges();
    // Saves the picture (through the Save dialog where it has no file yet); true once it is saved.
    bool SaveChanges();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // True when the document may go: saved, or its changes given up.
    bool SaveModified();

    std::unique_ptr<CPictureDocument> m_document;
    CDocumentTarget m_target;
    CViewBase* m_view = nullptr;
    QSize m_fitted_size;
    bool m_discard = false;
};
