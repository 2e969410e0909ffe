#pragma once
// CMainFrame: the MDI main window with the menus, the toolbar, the seven status panes, full-screen
// mode and the frame's own commands. Commands route to the active view, its document, this frame
// and the application, in that order.
#include <QMainWindow>
#include <array>

#include "platform/command_table.h"
#include "platform/command_target.h"
#include "platform/status_panes.h"

class CChildFrame;
class CImageApp;
class CWorkspaceBackground;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;

enum FrameCommandId : int {
    ID_CLOSE_ALL = 32791,
    ID_ACQUIRE = 32825,
    ID_MENU_STYLE_DEFAULT = 32846,
    ID_MENU_STYLE_XP = 32847,
    ID_FULL_SCREEN = 32872,
    ID_VIEW_HISTOGRAM = 32876,
    ID_EDIT_PASTE = 57637,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE = 57651,
};

class CMainFrame : public QMainWindow, public CCommandTarget, public CStatusPanes {
    Q_OBJECT
public:
    static constexpr int kStatusPanes = 7;

    explicit CMainFrame(CImageApp& app);

    QMdiArea* Area() const;
    CWorkspaceBackground* Workspace() const { return m_area; }
    CCommandTable& Commands() { return m_commands; }
    CChildFrame* ActiveFrame() const;
    QString PaneText(int pane) const;

    void SetPaneText(int pane, const QString& text) override;
    bool UpdateCommand(int id, CCommandUi& ui) override;
    void RunCommand(int id) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddCommands();
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    // Panes 4-6 show "CAP", "NUM" and "SCRL" while the lock is on.
    void UpdateLockPanes();
    void ToggleFullScreen();
    // The title names the active document; the status panes describe it, or are blank without one.
    void OnActiveFrameChanged();
    void UpdateFrameTitle();
    // Closes every document, each asked to save its changes; false when one stays open.
    bool CloseAllDocuments();

    CImageApp& m_app;
    CCommandTable m_commands;
    CWorkspaceBackground* m_area;
    std::array<QLabel*, kStatusPanes> m_panes{};
    QAction* m_leave_full_screen = nullptr;
    QMetaObject::Connection m_title_follower;
    bool m_fullscreen = false;
};
