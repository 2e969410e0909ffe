#pragma once
// Makes picture documents with their child frame and view inside the MDI area, and finds them again.
#include <QObject>
#include <functional>
#include <string>
#include <vector>

class CAppState;
class CChildFrame;
class CPictureDocument;
class CDocumentHost;
class CViewBase;
class QMdiArea;
class QWidget;

class CDocTemplate : public QObject {
    Q_OBJECT
public:
    using ViewFactory = std::function<CViewBase*(CPictureDocument* document, QWidget* parent)>;

    CDocTemplate(CAppState& app, CDocumentHost& host, ViewFactory makeView, QObject* parent = nullptr);
    void SetArea(QMdiArea* area) { m_area = area; }

    // An empty path makes an untitled document without a picture. nullptr when the file could not be
    // read (the document has told the user why) or there is no area to show it in.
    CPictureDocument* OpenDocumentFile(const std::string& path, int chosenFormat = -1);
    std::vector<CChildFrame*> Frames() const;
    CChildFrame* FrameOf(const CPictureDocument* document) const;

private:
    CAppState& m_app;
    CDocumentHost& m_host;
    ViewFactory m_make_view;
    QMdiArea* m_area = nullptr;
    int m_untitled_count = 0;
};
