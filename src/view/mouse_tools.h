#pragma once
// The mouse tools of a view: move (drag to scroll), select (a free-hand polygon that becomes the
// picture's selection), zoom (left in, right out) and text (the next click stamps the prepared
// text), and the pending pick, which takes the next left click before any tool. The tool, the pick
// and the polygon are the document's; what one press started is this view's.
#include <QCursor>
#include <QPoint>
#include <optional>
#include <vector>

#include "document/mouse_tool_state.h"
#include "kit/kit_types.h"

class CPictureDocument;
class CViewBase;

// What the tools need of the view they work in, beside its scroll bars, viewport and commands.
class CMouseToolView {
public:
    // A viewport position in picture pixels, rows counted from the top.
    virtual QPoint ScreenToImage(QPoint point) const = 0;
    virtual void StartSelectionAnts() = 0;
    virtual void DrawSelectionOutline() = 0;
    virtual void ResetSelectionOutline() = 0;
    // The change-colour pick took its click (no colour beside the picture).
    virtual void PickedColourToChange(std::optional<COLORREF> colour) = 0;

protected:
    ~CMouseToolView() = default;
};

class CMouseTools {
public:
    CMouseTools(CViewBase& view, CMouseToolView& drawing) : m_view(view), m_drawing(drawing) {}

    // Positions are the view's viewport coordinates.
    void LeftButtonDown(QPoint point);
    void MouseMoveWithLeftButton(QPoint point);
    void LeftButtonUp();
    // True when the zoom tool took the press, which then opens no context menu.
    bool RightButtonDown();
    bool ShowsContextMenu() const;
    // Escape while a polygon is drawn: it is given up and the selection before it stays. False when
    // no polygon was being drawn.
    bool AbandonSelection();
    // The cursor that shows the tool, or the pick waiting for its click.
    QCursor Cursor() const;

private:
    enum class CPress { None, Scroll, Select, Click };

    CPictureDocument& Document() const;
    // The pending pick acts on the pixel under the point.
    void RunPick(CPickKind kind, QPoint point);
    // Runs one of the view's commands when its rule allows.
    void RunViewCommand(int id);
    // The document is busy: the click changes nothing, and the user is told.
    void RefuseWhileBusy();

    CViewBase& m_view;
    CMouseToolView& m_drawing;
    // What the current press does until the button goes up; None when it does nothing more.
    CPress m_press = CPress::None;
    QPoint m_down_point;
    QPoint m_down_scroll;
    // The polygon before the one being drawn, for Escape.
    std::vector<SPoint> m_points_before;
};
