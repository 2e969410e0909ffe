/*
 * Builds a document, hands it to a new child frame with a view, adds the frame to the MDI area,
 * and only then names the document as untitled or loads the file. A failed load deletes the frame
 * again. The area's window list is the only record of open frames, so the lookups walk it and
 * compare documents by address.
 */
#include "platform/doc_template.h"

#include <QMdiArea>

#include "document/document.h"
#include "document/text_format.h"
#include "platform/child_frame.h"
#include "platform/view_base.h"

namespace {
constexpr const char* kUntitledTitle = "Untitled %d";
}

CDocTemplate::CDocTemplate(CAppState& app, CDocumentHost& host, ViewFactory makeView, QObject* parent)
    : QObject(parent), m_app(app), m_host(host), m_make_view(std::move(makeView)) {}

CPictureDocument* CDocTemplate::OpenDocumentFile(const std::string& path, int chosenFormat) {
    if (!m_area) return nullptr;
    auto document = std::make_unique<CPictureDocument>(m_app, m_host);
    // The frame takes over the document on the next line; this plain pointer serves the rest of
    // the method and dangles once the frame is deleted.
    CPictureDocument* made = document.get();
    auto* frame = new CChildFrame(std::move(document));
    frame->SetView(m_make_view(made, frame));
    // The window shows only once its document is ready: a file that does not open shows none.
    m_area->addSubWindow(frame);
    if (path.empty()) {
        // Counted up before use, so the first title is "Untitled 1", and closing a window does not
        // free its number.
        made->SetTitle(FormatText(kUntitledTitle, ++m_untitled_count));
        made->OnNewDocument();
    } else if (made->OnOpenDocument(path, chosenFormat)) {
        made->SetPathName(path);
    } else {
        // Gone at once, so that nothing finds the document that could not be read.
        delete frame;
        return nullptr;
    }
    frame->show();
    m_area->setActiveSubWindow(frame);
    frame->UpdateTitle();
    frame->FitToView();
    made->UpdateStatusPanes();
    return made;
}

std::vector<CChildFrame*> CDocTemplate::Frames() const {
    std::vector<CChildFrame*> frames;
    if (!m_area) return frames;
    for (QMdiSubWindow* window : m_area->subWindowList())
        if (auto* frame = qobject_cast<CChildFrame*>(window)) frames.push_back(frame);
    return frames;
}

CChildFrame* CDocTemplate::FrameOf(const CPictureDocument* document) const {
    for (CChildFrame* frame : Frames())
        if (&frame->Document() == document) return frame;
    return nullptr;
}
