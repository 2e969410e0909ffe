#pragma once
// The Window menu's work on the picture windows: Cascade that keeps each window's size where it fits,
// Arrange Icons for the minimised ones, and the numbered list of open windows at the menu's end.
#include <QObject>
#include <vector>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

class CWindowArrangement : public QObject {
    Q_OBJECT
public:
    explicit CWindowArrangement(QMdiArea* area);

    // Each window a title bar's height right of and below the one before, its size kept unless it
    // would reach past the workspace; the active window comes last, on top.
    void Cascade();
    // The minimised windows in a row along the workspace's bottom edge, wrapping upwards.
    void ArrangeIcons();
    // Keeps the numbered list of windows at the end of the menu as it opens.
    void ListWindowsIn(QMenu* menu);

private:
    void RefreshList(QMenu* menu);

    QMdiArea* m_area;
    std::vector<QAction*> m_listed;
};
