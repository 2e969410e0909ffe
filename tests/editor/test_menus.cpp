/*
 * Checks the editor's menus and toolbar against the running main frame: the look a menu takes when
 * it opens, the access keys, the toolbar's order and separators, and that icons really draw
 * pixels. Commands are run and looked up by id through the fixture, while small helpers turn menus
 * and icons into plain lists, images and yes-or-no answers. The style test and the theme test
 * change program-wide state and set it back at their end, so what runs after them starts from the
 * same look.
 */
#include <QDir>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest>
#include <functional>
#include <map>
#include <vector>

#include "app/command_icons.h"
#include "app/recent_files.h"
#include "document/commands.h"
#include "editor_support.h"
#include "platform/icon_menu_style.h"

class CMenusTest : public CEditorFixture {
    Q_OBJECT

    QMenu* TopMenu(const QString& title) {
        // The text is compared together with its access key mark, so a caller passes "&File", not
        // "File".
        for (QAction* action : Frame().menuBar()->actions())
            if (action->text() == title) return action->menu();
        return nullptr;
    }

    // Opens the menu as a click on its title would and returns what it shows.
    static QImage OpenAndGrab(QMenu* menu) {
        // popup() returns at once, unlike exec(), so the grab can follow it. The menu stays open
        // and the caller has to hide it.
        menu->popup(QPoint(0, 0));
        return menu->grab().toImage();
    }

    // Tells an icon with visible pixels from one that is set but blank, which isNull() would not.
    // A null icon gives an empty image, so the loops do not run and the answer is false.
    static bool DrawsSomething(const QIcon& icon) {
        const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) return true;
        return false;
    }

    // Flattens a menu: a submenu is replaced, in its place, by the commands inside it at any
    // depth, and neither its own entry nor a separator is returned.
    std::vector<QAction*> MenuActions(QMenu* menu) {
        std::vector<QAction*> found;
        for (QAction* action : menu->actions()) {
            if (QMenu* submenu = action->menu()) {
                const std::vector<QAction*> inner = MenuActions(submenu);
                found.insert(found.end(), inner.begin(), inner.end());
            } else if (!action->isSeparator()) {
                found.push_back(action);
            }
        }
        return found;
    }

private slots:
    void menuStyleChangesTheNextMenuOpenedOnly() {
        // Both flags start at 1, the XP look; the image taken below is the reference for the rest
        // of the test.
        QCOMPARE(g_menu_draw_modes.classic, 1);
        QCOMPARE(g_menu_draw_modes.xp, 1);
        QVERIFY(!Shown(ID_MENU_STYLE_XP)->isCheckable());
        QVERIFY(!Shown(ID_MENU_STYLE_DEFAULT)->isCheckable());
        QMenu* file = TopMenu("&File");
        QVERIFY(file);
        const QImage xp = OpenAndGrab(file);

        // The style is switched while the menu is still open, so that the next grab can show the
        // old look outliving the change of the flags.
        Trigger(ID_MENU_STYLE_DEFAULT);
        QCOMPARE(g_menu_draw_modes.classic, 0);
        QCOMPARE(g_menu_draw_modes.xp, 0);
        QCOMPARE(file->grab().toImage(), xp);  // the open menu keeps its look
        file->hide();
        const QImage classic = OpenAndGrab(file);
        file->hide();
        QVERIFY(classic != xp);

        Trigger(ID_MENU_STYLE_XP);
        QCOMPARE(g_menu_draw_modes.classic, 1);
        QCOMPARE(g_menu_draw_modes.xp, 1);
        QCOMPARE(OpenAndGrab(file), xp);
        file->hide();
    }

    // A typed letter in an open menu runs only the item it names: every menu title, and every item
    // within one menu, answers a letter of its own (the recent files their digits).
    void everyMenuItemAnswersAnAccessKeyOfItsOwn() {
        // A doubled "&&" is a literal ampersand and is stepped over as a pair. In "Save && &Close"
        // the first hit at 5 is followed by another '&', the search goes on from 7, finds 8 and
        // returns 'c'. A lone '&' at the end names nothing and gives a null QChar.
        const auto accessKey = [](const QString& text) -> QChar {
            for (qsizetype at = text.indexOf('&'); at >= 0 && at + 1 < text.size(); at = text.indexOf('&', at + 2))
                if (text[at + 1] != '&') return text[at + 1].toLower();
            return {};
        };
        // Faults are gathered instead of failing at the first, so a single run names each clash.
        QStringList faults;
        // Held in a std::function so that the lambda can call itself for submenus.
        std::function<void(const QList<QAction*>&, const QString&)> check = [&](const QList<QAction*>& actions,
                                                                                const QString& where) {
            // One map per call: a letter has to be unique within its menu but may come back in a
            // submenu.
            std::map<QChar, QString> taken;
            for (QAction* action : actions) {
                // The recent files' place holder, shown greyed while the list is empty, runs nothing.
                const bool placeHolder =
                    action == Action(CRecentFileList::kFirstId) && !Shown(CRecentFileList::kFirstId)->isEnabled();
                if (action->isSeparator() || !action->isVisible() || placeHolder) continue;
                const QString text = action->text();
                const QChar key = accessKey(text);
                // emplace keeps the first holder of a letter, so held->second names the earlier
                // item and text the later one.
                if (key.isNull()) faults << where + ": \"" + text + "\" has no access key";
                else if (const auto [held, fresh] = taken.emplace(key, text); !fresh)
                    faults << where + ": \"" + held->second + "\" and \"" + text + "\" share " + key;
                if (action->menu()) check(action->menu()->actions(), where + " > " + text);
            }
        };
        check(Frame().menuBar()->actions(), QStringLiteral("menu bar"));
        QCOMPARE(faults, QStringList());
    }

    void toolbarListsRegisteredCommandsWithSingleGaps() {
        const std::vector<std::vector<int>> groups = {
            {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_PRINT, ID_ACQUIRE},
            {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE},
            {ID_EDIT_UNDO, ID_EDIT_REDO},
            {ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_NORMAL, ID_VIEW_ZOOM_OUT},
            {ID_TOOL_MOVE, ID_TOOL_SELECT, ID_TOOL_ZOOM, ID_TOOL_TEXT},
            {ID_VIEW_HISTOGRAM, ID_PALETTE, ID_APPLY_RECIPE},
            {ID_APP_ABOUT},
        };
        // Commands without an action drop out of their group, and a group left empty adds no gap.
        // The 0 goes in front of a group only when something precedes it, so the list has no gap
        // at either end and no two in a row.
        std::vector<int> expected;
        for (const std::vector<int>& group : groups) {
            std::vector<int> registered;
            for (const int id : group)
                if (Action(id)) registered.push_back(id);
            if (registered.empty()) continue;
            if (!expected.empty()) expected.push_back(0);
            expected.insert(expected.end(), registered.begin(), registered.end());
        }
        auto* toolBar = Frame().findChild<QToolBar*>(QStringLiteral("toolbar128"));
        QVERIFY(toolBar);
        std::vector<int> shown;
        for (QAction* action : toolBar->actions()) {
            // A separator is written as 0 to match the gaps in the expected list.
            shown.push_back(action->isSeparator() ? 0 : Frame().Commands().IdOf(action));
            if (!action->isSeparator()) QVERIFY2(DrawsSomething(action->icon()), qPrintable(action->text()));
        }
        QCOMPARE(shown, expected);
    }

    void toolbarCommandsShowTheirIconsInTheMenus() {
        // Counted so that the test cannot pass merely because no command had an icon to check.
        int withIcon = 0;
        for (QAction* top : Frame().menuBar()->actions())
            for (QAction* action : MenuActions(top->menu())) {
                const int id = Frame().Commands().IdOf(action);
                if (CommandIcon(id).isNull()) continue;
                QVERIFY2(DrawsSomething(action->icon()), qPrintable(action->text()));
                ++withIcon;
            }
        // File, Edit, View, Image and Help each hold some of them.
        QVERIFY(withIcon >= 10);
    }

    void missingThemeIconsFallBackToTheProgramsOwn() {
        // With no theme, and with a real theme lacking some of the names, no icon is empty.
        const QString theme = QIcon::themeName();
        // Theme name and search paths belong to the whole program, so both are read before the
        // loop changes them.
        const QStringList paths = QIcon::themeSearchPaths();
        QStringList themes = {QString()};
        // The second pass depends on the machine: without this folder only the pass with no theme
        // runs.
        if (QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists()) themes << QStringLiteral("Adwaita");
        for (const QString& name : themes) {
            QIcon::setThemeSearchPaths(paths + QStringList{QStringLiteral("/usr/share/icons")});
            QIcon::setThemeName(name);
            for (const SCommandIcon& icon : CommandIcons())
                QVERIFY2(DrawsSomething(CommandIcon(icon.id)), qPrintable(name + " " + icon.ownIcon));
        }
        QIcon::setThemeName(theme);
        QIcon::setThemeSearchPaths(paths);
        // The fallback does not supply a picture for every command: this one has no icon at all.
        QVERIFY(CommandIcon(ID_DUPLICATE).isNull());
    }

    void lockPanesStayBlankWithoutX11() {
        for (const int pane : {4, 5, 6}) QVERIFY(Frame().PaneText(pane).isEmpty());
    }
};

KESTRIX_EDITOR_TEST(CMenusTest)

#include "test_menus.moc"
