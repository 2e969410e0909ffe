/*
 * Keeps menu and toolbar actions in step with the commands behind them. Handler walks the current
 * route for the first target that claims an id; evaluating, refreshing and running a command rest
 * on it. States are refreshed by a timer, before a watched menu shows and after a command runs.
 */
#include "platform/command_table.h"

#include <QAction>
#include <QMenu>

namespace {
constexpr int kIdleUpdateMs = 250;
}

CCommandTable::CCommandTable(QObject* parent) : QObject(parent) {
    connect(&m_idle, &QTimer::timeout, this, &CCommandTable::UpdateAll);
    m_idle.start(kIdleUpdateMs);
}

// Given shortcuts win over the one in the text. The action starts disabled until an update finds a
// target that enables it.
QAction* CCommandTable::Add(int id, const QString& text, const QList<QKeySequence>& shortcuts) {
    auto* action = new QAction(text, this);
    const qsizetype tab = text.indexOf('\t');
    if (!shortcuts.isEmpty()) action->setShortcuts(shortcuts);
    else if (tab >= 0) action->setShortcut(QKeySequence::fromString(text.mid(tab + 1)));
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { Run(id); });
    m_actions[id] = action;
    m_texts[id] = text;
    return action;
}

QAction* CCommandTable::Action(int id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

// Returns 0 for an action not in the table, which lets Watch skip separators and submenus.
int CCommandTable::IdOf(const QAction* action) const {
    for (const auto& [id, candidate] : m_actions)
        if (candidate == action) return id;
    return 0;
}

void CCommandTable::Watch(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions())
            if (const int id = IdOf(action)) UpdateAction(id);
    });
}

CCommandTarget* CCommandTable::Handler(int id, SCommandUi& ui) const {
    if (!m_route) return nullptr;
    for (CCommandTarget* target : m_route()) {
        // Starts each target from a clean state, so nothing written by one that declined reaches
        // the next.
        ui = SCommandUi{};
        if (target && target->UpdateCommand(id, ui)) return target;
    }
    ui = SCommandUi{};
    return nullptr;
}

SCommandUi CCommandTable::Evaluate(int id) const {
    SCommandUi ui;
    Handler(id, ui);
    return ui;
}

void CCommandTable::UpdateAction(int id) {
    QAction* action = Action(id);
    if (!action) return;
    const SCommandUi ui = Evaluate(id);
    action->setEnabled(ui.enabled);
    // Checkable comes first because setChecked has no effect otherwise. Once checkable, an action
    // stays so and can show as unchecked.
    action->setCheckable(ui.checked || action->isCheckable());
    action->setChecked(ui.checked);
    const QString text = ui.text.isEmpty() ? m_texts[id] : ui.text;
    action->setText(text);
    // Toolbar tips show the text without its accelerator and mnemonic.
    action->setToolTip(text.section('\t', 0, 0).remove('&'));
}

void CCommandTable::UpdateAll() {
    for (const auto& entry : m_actions) UpdateAction(entry.first);
}

// Asks the route again, as the action's shown state may date from the last timer tick.
bool CCommandTable::Run(int id) {
    SCommandUi ui;
    CCommandTarget* target = Handler(id, ui);
    if (!target || !ui.enabled) return false;
    target->RunCommand(id);
    UpdateAll();
    return true;
}

bool CCommandTable::RunShortcut(QKeyCombination key) {
    const QKeySequence pressed(key);
    // Searches in ascending id order. The first match decides: if it is disabled, the result is
    // false and no later action is tried.
    for (const auto& [id, action] : m_actions)
        if (action->shortcuts().contains(pressed)) return Run(id);
    return false;
}
