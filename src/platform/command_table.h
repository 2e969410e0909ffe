#pragma once
// One QAction per command id. Triggering an action runs the command on the first target of the
// current route that handles it, if its rule allows; the rules are evaluated before a menu shows
// and periodically while the program is idle, for the toolbar and the shortcuts.
#include <QKeySequence>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>

#include "platform/command_target.h"

class QAction;
class QMenu;

class CCommandTable : public QObject {
    Q_OBJECT
public:
    using Route = std::function<std::vector<CCommandTarget*>()>;

    explicit CCommandTable(QObject* parent = nullptr);

    void SetRoute(Route route) { m_route = std::move(route); }
    // The menu text may carry its accelerator after a tab ("&Save\tCtrl+S"); it becomes the shortcut
    // unless others are given.
    QAction* Add(int id, const QString& text, const QList<QKeySequence>& shortcuts = {});
    QAction* Action(int id) const;
    int IdOf(const QAction* action) const;
    // Re-evaluates the menu's actions each time it is about to show.
    void Watch(QMenu* menu);

    // Evaluates one command along the route; not handled means disabled.
    SCommandUi Evaluate(int id) const;
    void UpdateAction(int id);
    void UpdateAll();
    // Runs the command when its rule allows; false when it did not run.
    bool Run(int id);
    // Runs the command whose shortcut the key is, as Run does; false when none ran.
    bool RunShortcut(QKeyCombination key);

private:
    CCommandTarget* Handler(int id, SCommandUi& ui) const;

    Route m_route;
    std::map<int, QAction*> m_actions;
    std::map<int, QString> m_texts;
    QTimer m_idle;
};
