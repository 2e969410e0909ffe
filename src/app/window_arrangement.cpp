/*
 * Places the subwindows of a QMdiArea and keeps the end of a menu in step with them. Both placing
 * methods measure the viewport anew and walk the area's own window list, so no positions are kept
 * between calls. The menu part works by rebuilding: each aboutToShow drops the actions remembered
 * in m_listed and adds new ones, whose handlers activate the window they stand for.
 */
#include "app/window_arrangement.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <algorithm>

namespace {
// The smallest size Cascade shrinks a window to when it would not fit.
constexpr QSize kSmallestCascadedSize(240, 160);
// The list numbers the first nine with access keys, as a menu can reach only those by key.
constexpr int kNumberedWindows = 9;

int TitleBarHeight(const QWidget* window) {
    return window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
}

}  // namespace

CWindowArrangement::CWindowArrangement(QMdiArea* area) : QObject(area), m_area(area) {}

void CWindowArrangement::Cascade() {
    QList<QMdiSubWindow*> windows;
    // Stacking order lists the topmost window last, so raising the windows in this order keeps
    // their stacking.
    for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::StackingOrder))
        if (!window->isMinimized() && !window->isHidden()) windows << window;
    if (windows.isEmpty()) return;
    const QSize room = m_area->viewport()->size();
    const int step = TitleBarHeight(windows.front());
    QPoint place(0, 0);
    for (QMdiSubWindow* window : windows) {
        // Restored first, so that size() below gives the window's normal size and not the
        // maximised one.
        if (window->isMaximized()) window->showNormal();
        // Back to the top left once the next window would have no room left.
        if (place.x() + kSmallestCascadedSize.width() > room.width() ||
            place.y() + kSmallestCascadedSize.height() > room.height())
            place = QPoint(0, 0);
        // With a viewport of 800 by 600 and place at (500, 300), a 400 by 250 window becomes 300
        // by 250. The lower bounds matter only in a viewport smaller than 240 by 160.
        const QSize fits(std::max(kSmallestCascadedSize.width(), room.width() - place.x()),
                         std::max(kSmallestCascadedSize.height(), room.height() - place.y()));
        window->setGeometry(QRect(place, window->size().boundedTo(fits)));
        window->raise();
        place += QPoint(step, step);
    }
    m_area->setActiveSubWindow(windows.back());
}

void CWindowArrangement::ArrangeIcons() {
    const QSize room = m_area->viewport()->size();
    QPoint place(0, room.height());
    for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized()) continue;
        const QSize size = window->size();
        // In a viewport 500 wide, a third icon 200 wide would end at 600, so it starts a row
        // higher. Testing x first keeps an icon wider than the viewport from leaving an empty row.
        if (place.x() > 0 && place.x() + size.width() > room.width()) place = QPoint(0, place.y() - size.height());
        window->move(place.x(), place.y() - size.height());
        place.rx() += size.width();
    }
}

void CWindowArrangement::ListWindowsIn(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { RefreshList(menu); });
}

void CWindowArrangement::RefreshList(QMenu* menu) {
    for (QAction* action : m_listed) {
        menu->removeAction(action);
        action->deleteLater();
    }
    m_listed.clear();
    const QList<QMdiSubWindow*> windows = m_area->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty()) return;
    m_listed.push_back(menu->addSeparator());
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        ++number;
        QString title = window->windowTitle();
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        // The title goes in last, so a %1 within it is not taken for a place marker.
        const QString text = number <= kNumberedWindows ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                                        : QStringLiteral("%1 %2").arg(number).arg(title);
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(window == m_area->activeSubWindow());
        connect(action, &QAction::triggered, m_area, [this, window] {
            if (window->isMinimized()) window->showNormal();
            m_area->setActiveSubWindow(window);
        });
        m_listed.push_back(action);
    }
}
