#pragma once
// CMainFrame: the MDI main window with the menus, the toolbar, the seven status panes, full-screen
// mode and the frame's own commands. Commands route to the active view, its document, this frame
// and the application, in that order.
#include <QMainWindow>
#include <array>
#include <functional>
#include <string>

#include "acquire/acquire_commands.h"
#include "app/frame_commands.h"
#include "dialogs/effect_commands.h"
#include "dialogs/parameter_commands.h"
#include "dialogs/recipe_commands.h"
#include "panels/panel_commands.h"
#include "platform/command_table.h"
#include "platform/command_target.h"
#include "platform/status_panes.h"

class CChildFrame;
class CIconMenuStyle;
class CPictureDocument;
class CHistogramBar;
class CProfile;
class CWorkspaceBackground;
class CWindowArrangement;
struct CWorkspaceBackgroundState;
class QAction;
class QLabel;
class QMdiArea;
class QDockWidget;
class QMenu;

class CMainFrame : public QMainWindow, public CCommandTarget, public CStatusPanes {
    Q_OBJECT
public:
    static constexpr int kStatusPanes = 8;

    // What the frame takes from the application: the workspace background it draws, the target that
    // ends the command route, the commands it adds to the table (the recent files), and the way a
    // dropped file is opened.
    struct SParts {
        CWorkspaceBackgroundState& background;
        CCommandTarget& application;
        std::function<void(CCommandTable& commands)> addApplicationCommands;
        std::function<void(const std::string& path)> openFile;
    };
    explicit CMainFrame(SParts parts);

    QMdiArea* Area() const;
    CWorkspaceBackground* Workspace() const { return m_area; }
    CCommandTable& Commands() { return m_commands; }
    CChildFrame* ActiveFrame() const;
    CPictureDocument* ActiveDocument() const;
    QDockWidget* HistogramDock() const { return m_histogram_dock; }
    CHistogramBar* HistogramBar() const { return m_histogram_bar; }
    // Where the histogram bar floats or docks, kept in the profile from one run to the next.
    void LoadHistogramPlace(const CProfile& profile);
    void StoreHistogramPlace(CProfile& profile) const;
    QString PaneText(int pane) const;

    void SetPaneText(int pane, const QString& text) override;
    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;
    // The view's context menu at that screen position; its commands go the usual route.
    void ShowContextMenu(QPoint globalPosition);

public slots:
    // A document's picture or view changed: the histogram bar follows.
    void RefreshHistogram();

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
    // Hidden and floating; it can also dock.
    void BuildHistogramBar();
    void ToggleHistogramBar();
    // Panes 4-6 show "CAP", "NUM" and "SCRL" while the lock is on.
    void UpdateLockPanes();
    void ToggleFullScreen();
    // The title names the active document; the status panes describe it, or are blank without one.
    void OnActiveFrameChanged();
    void UpdateFrameTitle();
    // Closes every document, each asked to save its changes; false when one stays open.
    bool CloseAllDocuments();
    // Every open document by title, in the order they were opened.
    std::vector<SDocumentEntry> OpenDocuments() const;

    SParts m_parts;
    CCommandTable m_commands;
    CWorkspaceBackground* m_area;
    CWindowArrangement* m_windows;
    std::array<QLabel*, kStatusPanes> m_panes{};
    CIconMenuStyle* m_menu_style = nullptr;
    QAction* m_leave_full_screen = nullptr;
    CPanelCommands m_panel_commands;
    CEffectCommands m_effect_commands;
    CRecipeCommands m_recipe_commands;
    CParameterCommands m_parameter_commands;
    QDockWidget* m_histogram_dock = nullptr;
    CHistogramBar* m_histogram_bar = nullptr;
    bool m_histogram_placed = false;
    QMetaObject::Connection m_title_follower;
    QMetaObject::Connection m_state_follower;
    bool m_fullscreen = false;
};
