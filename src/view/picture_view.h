#pragma once
// CPictureView: a document's picture over a hatched background, zoomed or stretched to the window,
// drawn off-screen over the exposed area only; the pixel readout and the operation's progress;
// the selection's marching ants, the mouse tools, printing and Copy.
#include <QBasicTimer>
#include <QImage>
#include <optional>
#include <vector>

#include "platform/view_base.h"
#include "view/display_colours.h"
#include "view/mouse_tools.h"
#include "view/selection_outline.h"
#include "view/view_commands.h"

class QAction;

// The view's own commands in menu order.
const std::vector<SCommandText>& ViewCommands();

class CPictureView : public CViewBase, public CMouseToolView {
    Q_OBJECT
public:
    CPictureView(CPictureDocument* document, QWidget* parent);

    void OnUpdate(int hint) override;
    void OnOperationProgress(int percent) override;
    void OnOperationFinished() override;
    QSize IdealSize() const override;

    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;

    // A viewport position in picture pixels, rows counted from the top.
    QPoint ScreenToImage(QPoint point) const override;
    // The readout text for a viewport position: " " outside the picture.
    QString PixelReadout(QPoint point) const;

    // The marching ants run while the document's selection polygon has more than 2 points; a
    // committed selection starts them, a new one stops them.
    void StartSelectionAnts() override;
    void StopSelectionAnts();
    bool SelectionAntsRunning() const { return m_ants_timer.isActive(); }
    int AntsPhase() const { return m_ants_phase; }
    // Shows the selection outline at the current phase over what the window shows.
    void DrawSelectionOutline() override;
    // A new polygon starts: the ants stop and start again from phase 0.
    void ResetSelectionOutline() override;
    void PickedColourToChange(std::optional<COLORREF> colour) override { emit ChangeColourPicked(colour); }

signals:
    // The context menu is wanted at that screen position (not with the zoom tool).
    void ContextMenuRequested(QPoint globalPosition);
    // The change-colour pick took its click: the change-colour dialog is wanted with this colour to
    // change (none beside the picture).
    void ChangeColourPicked(std::optional<COLORREF> colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The picture may be read: present and not being changed by an operation.
    bool CanReadPicture() const;
    // Whether printing fits the page: the remembered choice the print dialogs change.
    bool& PrintFit();
    QSize ZoomedSize() const;
    void SetExtent(QSize extent);
    void SetZoom(float zoom);
    // Where the picture lies in the viewport: fitted into it, or zoomed from the scroll position.
    QRect PictureRect() const;
    // Stretched, the picture is as large as the viewport allows, its proportions kept, centred.
    QRect FittedRect() const;
    // Renders the area into the off-screen frame.
    void RenderArea(const QRect& area);
    bool HasSelectionOutline() const;
    QPoint ScrollPosition() const;
    // Where the selection outline's picture points show: the zoom or the fitted picture's ratio, and the
    // viewport point the picture's origin lies at, negated.
    COutlineScale OutlineScale() const;
    QPoint OutlineOrigin() const;
    void PaintSelectionOutline(QPainter& painter, const QRect& area);
    // Puts the picture, alpha included, on the clipboard.
    void OnEditCopy();
    // The text tool's dialog; Apply makes the text the next click's stamp.
    void OnToolText();
    void ShowToolCursor();

    QSize m_extent{0, 0};
    // What the window showed last; painted as it is while an operation changes the picture.
    QImage m_frame;
    // The document's picture converted from its colour profile as it is drawn.
    CDisplayColours m_display_colours;
    // The ants' phase (0-7) and the dash counter carried along the outline while it is traced.
    int m_ants_phase = 0;
    int m_dash_count = 0;
    QBasicTimer m_ants_timer;
    // The outline shows while the ants run, and once after each DrawSelectionOutline.
    bool m_outline_requested = false;
    CMouseTools m_tools{*this, *this};
};
