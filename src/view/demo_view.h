#pragma once
// CDemoView: a document's picture over a hatched background, zoomed or stretched to the window,
// drawn off-screen over the exposed area only; the pixel readout and the operation's progress.
#include <QImage>
#include <vector>

#include "platform/view_base.h"

class QAction;

enum ViewCommandId : int {
    ID_VIEW_ZOOM_IN = 32786,
    ID_VIEW_ZOOM_OUT = 32787,
    ID_VIEW_ZOOM_NORMAL = 32788,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
};

struct CViewCommandInfo {
    int id;
    const char* text;
};

// The view's own commands in menu order; their keys are the numeric pad's.
const std::vector<CViewCommandInfo>& ViewCommands();

class CDemoView : public CViewBase {
    Q_OBJECT
public:
    CDemoView(CDemoDoc* document, QWidget* parent);

    void OnUpdate(int hint) override;
    void OnImageProgress(int percent) override;
    void OnImageRefresh() override;
    QSize IdealSize() const override;

    bool UpdateCommand(int id, CCommandUi& ui) override;
    void RunCommand(int id) override;

    // A viewport position in picture pixels, rows counted from the top.
    QPoint ScreenToImage(QPoint point) const;
    // The readout text for a viewport position: " " outside the picture.
    QString PixelReadout(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The picture may be read: present and not being changed by an operation.
    bool CanReadPicture() const;
    QSize ZoomedSize() const;
    void SetExtent(QSize extent);
    void SetZoom(float zoom);
    // Renders the area into the off-screen frame.
    void RenderArea(const QRect& area);

    QSize m_extent{0, 0};
    // What the window showed last; painted as it is while an operation changes the picture.
    QImage m_frame;
};
