/*
 * Builds the main window and carries commands from its menus, keys and toolbar to the objects that
 * perform them. Tables of ids and texts describe the commands, menus and buttons; the constructor
 * registers the commands first and then fills the menus and the toolbar from m_commands. A command
 * is looked up along a route that starts at the active picture window and ends at the application.
 * When the active window changes, the title, status panes, command states and histogram are
 * brought up to date together. Closing the program passes through CloseAllDocuments, which can
 * refuse it.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <string_view>

#include "app/app_commands.h"
#include "app/command_icons.h"
#include "app/recent_files.h"
#include "app/window_arrangement.h"
#include "app/workspace_background.h"
#include "catalogue/profile.h"
#include "document/commands.h"
#include "document/document_host.h"
#include "panels/histogram_bar.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"
#include "platform/icon_menu_style.h"
#include "platform/keyboard_locks.h"
#include "platform/unsaved_pictures_dialog.h"
#include "platform/view_base.h"
#include "view/picture_view.h"

namespace {

constexpr const char* kProgramTitle = "Kestrix";
// Share of the screen's available width and height taken at start: 1600 by 1000 gives a window of
// 1360 by 850.
constexpr double kInitialScreenShare = 0.85;
// Status pane widths are those of these texts; pane 0 takes the rest.
const std::array<const char*, CMainFrame::kStatusPanes> kPaneWidthTexts = {
    "", " ", "                            ", "                            ", "CAP", "NUM", "SCRL", "            "};
// Left to right: the colour profile's pane sits beside the picture's size, before the locks.
constexpr std::array<int, CMainFrame::kStatusPanes> kPaneOrder = {0, 1, 2, 3, STATUS_PANE_PROFILE, 4, 5, 6};
// These are indices into m_panes and kPaneWidthTexts, not places on the bar: kPaneOrder puts pane
// 4 sixth from the left.
enum LockPane { kCapsPane = 4, kNumPane = 5, kScrollPane = 6 };
constexpr int kLockPollMs = 250;
// The histogram bar first floats this far left of the frame's right edge and below its top.
constexpr int kHistogramLeftOfRight = 300, kHistogramBelowTop = 80;
// LoadHistogramPlace and StoreHistogramPlace share this name; changing it loses the places already
// saved under it.
constexpr const char* kHistogramSection = "Histogram Bar";
// The menu that lists the open windows at its end.
constexpr const char* kWindowMenuTitle = "&Window";

const std::vector<SCommandText>& FrameCommands() {
    static const std::vector<SCommandText> commands = {
        {ID_FILE_CLOSE, "C&lose\tCtrl+W"}, {ID_CLOSE_ALL, "Close &All"},          {ID_MENU_STYLE_DEFAULT, "&Default"},
        {ID_MENU_STYLE_XP, "&XP"},         {ID_FULL_SCREEN, "&Full Screen"},      {ID_WINDOW_CASCADE, "&Cascade"},
        {ID_WINDOW_TILE, "&Tile"},         {ID_WINDOW_ARRANGE, "Arrange &Icons"}, {ID_VIEW_HISTOGRAM, "&Histogram"},
    };
    return commands;
}

// One pop-up of the menu bar: its commands in order (0 a separator), then its own pop-ups.
struct SMenuLayout {
    const char* title;
    // An id for which no command was registered is passed over when the menu is filled.
    std::vector<int> ids;
    // A vector of the type still being defined, which std::vector allows since C++17.
    std::vector<SMenuLayout> popups;
};

const std::vector<SMenuLayout>& MenuLayout() {
    // The recent files take nine ids in a row, kMru + 0 to kMru + 8, which have to agree with
    // those CRecentFileList registers.
    constexpr int kMru = CRecentFileList::kFirstId;
    static const std::vector<SMenuLayout> menus = {
        {"&File",
         {ID_FILE_NEW,
          ID_FILE_OPEN,
          ID_FILE_CLOSE,
          ID_FILE_SAVE,
          ID_FILE_SAVE_AS,
          0,
          ID_FILE_PRINT,
          ID_FILE_PRINT_PREVIEW,
          ID_FILE_PRINT_SETUP,
          0,
          ID_DOWNLOAD,
          ID_CAPTURE,
          0,
          ID_SELECT_SOURCE,
          ID_ACQUIRE,
          0,
          kMru + 0,
          kMru + 1,
          kMru + 2,
          kMru + 3,
          kMru + 4,
          kMru + 5,
          kMru + 6,
          kMru + 7,
          kMru + 8,
          0,
          ID_APP_EXIT},
         {}},
        {"&Edit", {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_DUPLICATE}, {}},
        {"&View",
         {ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_OUT, ID_VIEW_ZOOM_NORMAL, 0, ID_VIEW_STRETCH, 0, ID_FULL_SCREEN,
          ID_VIEW_HISTOGRAM, 0, ID_OPTIONS},
         {{"&Tools", {ID_TOOL_MOVE, ID_TOOL_SELECT, ID_TOOL_ZOOM, ID_TOOL_TEXT, 0, ID_SET_TRANSPARENCY}, {}},
          {"&Menu Style", {ID_MENU_STYLE_DEFAULT, ID_MENU_STYLE_XP}, {}}}},
        {"&Image",
         {ID_MIRROR,
          ID_FLIP,
          ID_ROTATE_LEFT,
          ID_ROTATE_RIGHT,
          ID_ROTATE,
          ID_RESIZE,
          0,
          ID_NEGATIVE,
          ID_GRAY_SCALE,
          ID_PSEUDO_COLORS,
          ID_DECREASE_BPP,
          ID_INCREASE_BPP,
          ID_DITHER,
          ID_THRESHOLD,
          ID_COLORIZE,
          ID_PALETTE,
          0,
          ID_CROP,
          ID_SET_TRANSPARENCY,
          ID_REMOVE_TRANSPARENCY},
         {}},
        {"Fi&lters",
         {ID_LIGHTEN, ID_DARKEN, ID_CONTRAST, ID_GAMMA, 0, ID_ADD_NOISE, ID_MEDIAN, ID_ERODE, ID_DILATE, ID_CONTOUR,
          ID_REPAIR, 0, ID_BLUR, ID_SOFTEN, ID_GAUSSIAN_3X3, ID_GAUSSIAN_5X5, ID_SHARPEN, ID_EDGE, ID_EMBOSS},
         {{"&Histogram",
           {ID_HISTOGRAM_STRETCH, ID_HISTOGRAM_EQUALIZE, ID_HISTOGRAM_NORMALIZE, ID_HISTOGRAM_LOG, ID_HISTOGRAM_ROOT},
           {}}}},
        {"&Channels",
         {ID_SPLIT_RGB, ID_SPLIT_YUV, ID_SPLIT_HSL, ID_SPLIT_YIQ, ID_SPLIT_XYZ, ID_SPLIT_CMYK, 0, ID_COMBINE, ID_FFT},
         {{"&Alpha",
           {ID_ALPHA_OPACITY, ID_ALPHA_REMOVE, ID_ALPHA_INVERT, ID_ALPHA_SPLIT, ID_ALPHA_STRIP, ID_ALPHA_PALETTE_TOGGLE,
            ID_ALPHA_FROM_LIGHTNESS},
           {}}}},
        {"&Borders",
         {ID_DROP_SHADOW, ID_SOLID_FRAME, ID_3D_FRAMES, ID_INDENTED_BOX, ID_BLEND_EDGES, 0, ID_IMAGE_MASK,
          ID_PICTURE_FRAME, ID_TEXT_FRAME, ID_BACKGROUND_TEXTURE},
         {}},
        {"Effec&ts",
         {ID_MIRROR_IMAGE, ID_SPLIT_IMAGE, ID_ROTATED_COPIES, ID_CHANGE_COLOUR, 0, ID_OVAL, ID_CIRCLE, ID_SQUARE,
          ID_TRIANGLE, ID_ELLIPSE_TRANSFORM},
         {}},
        {"&Special", {ID_RANDOM_EFFECT, 0, ID_CREATE_THUMBNAIL, ID_SAVE_ICON}, {}},
        {"&Recipes", {ID_APPLY_RECIPE, ID_SAVE_STEPS_AS_RECIPE, 0, ID_MANAGE_RECIPES}, {}},
        {kWindowMenuTitle, {ID_WINDOW_CASCADE, ID_WINDOW_TILE, ID_WINDOW_ARRANGE, ID_CLOSE_ALL}, {}},
        {"&Help",
         {ID_APP_ABOUT},
         {{"&Samples",
           {ID_LOAD_BITMAP_RESOURCE, ID_LOAD_JPEG_RESOURCE, ID_LOAD_ICON_RESOURCE, ID_LOAD_GIF_RESOURCE,
            ID_LOAD_PNG_RESOURCE, ID_LOAD_TIF_RESOURCE, 0, ID_SAVE_MULTIPAGE_TIFF, ID_SAVE_ANIMATED_GIF},
           {}}}},
    };
    return menus;
}

// The view's context menu (menu 142's first pop-up).
const SMenuLayout& ContextMenuLayout() {
    // The title stays empty because FillMenu reads the titles of nested pop-ups only, not that of
    // the layout it is given.
    static const SMenuLayout menu = {"",
                                     {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_COPY, 0, ID_TOOL_MOVE, ID_TOOL_SELECT,
                                      ID_TOOL_ZOOM, ID_TOOL_TEXT, 0, ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_NORMAL,
                                      ID_VIEW_ZOOM_OUT, 0, ID_CROP, ID_SET_TRANSPARENCY, ID_REMOVE_TRANSPARENCY},
                                     {}};
    return menu;
}

// Toolbar 128's commands; 0 a gap.
const std::vector<int>& ToolBarLayout() {
    static const std::vector<int> buttons = {
        ID_FILE_NEW,
        ID_FILE_OPEN,
        ID_FILE_SAVE,
        ID_FILE_PRINT,
        ID_ACQUIRE,
        0,
        ID_EDIT_CUT,
        ID_EDIT_COPY,
        ID_EDIT_PASTE,
        0,
        ID_EDIT_UNDO,
        ID_EDIT_REDO,
        0,
        ID_VIEW_ZOOM_IN,
        ID_VIEW_ZOOM_NORMAL,
        ID_VIEW_ZOOM_OUT,
        0,
        ID_TOOL_MOVE,
        ID_TOOL_SELECT,
        ID_TOOL_ZOOM,
        ID_TOOL_TEXT,
        0,
        ID_VIEW_HISTOGRAM,
        ID_PALETTE,
        ID_APPLY_RECIPE,
        0,
        ID_APP_ABOUT,
    };
    return buttons;
}

// The view's zoom keys: Ctrl with +, = (+ without Shift), - and 0 on any keyboard, and the numeric
// pad's own +, - and /.
QList<QKeySequence> ViewShortcuts(int id) {
    // The keypad keys carry KeypadModifier, the same flag keyPressEvent tests before it tries a
    // shortcut itself. Other ids get an empty list.
    switch (id) {
    case ID_VIEW_ZOOM_IN:
        return {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)};
    case ID_VIEW_ZOOM_OUT:
        return {QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)};
    case ID_VIEW_ZOOM_NORMAL:
        return {QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::KeypadModifier | Qt::Key_Slash)};
    default: return {};
    }
}

// Close answers the key of the platform's other programs too.
QList<QKeySequence> FrameShortcuts(int id) {
    if (id == ID_FILE_CLOSE) return {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)};
    return {};
}

// Adds the layout's own commands first and its pop-ups after them, calling itself for each pop-up;
// in the View menu, Tools and Menu Style therefore stand below Options. Each menu, nested ones
// included, is handed to the command table's Watch once it is filled.
void FillMenu(QMenu* menu, const SMenuLayout& layout, CCommandTable& commands) {
    for (const int id : layout.ids) {
        if (id == 0) menu->addSeparator();
        else if (QAction* action = commands.Action(id)) menu->addAction(action);
    }
    for (const SMenuLayout& popup : layout.popups) FillMenu(menu->addMenu(popup.title), popup, commands);
    commands.Watch(menu);
}

}  // namespace

// The initialisers build on one another: m_area reads m_parts and m_windows takes m_area, so the
// members must be declared in that order. The command handlers get functions instead of a document
// pointer, so they ask for the active document when they need it and hold none that may have
// closed.
CMainFrame::CMainFrame(SParts parts)
    : m_parts(std::move(parts)),
      m_area(new CWorkspaceBackground(m_parts.background, this)),
      m_windows(new CWindowArrangement(m_area)),
      m_panel_commands([this] { return ActiveDocument(); }, this),
      m_effect_commands([this] { return ActiveDocument(); }, this),
      m_recipe_commands([this] { return ActiveDocument(); }, this),
      m_parameter_commands({[this] { return ActiveDocument(); }, [this] { return OpenDocuments(); }, this,
                            &m_parts.background, [this] { m_area->Refresh(); }}) {
    setWindowTitle(kProgramTitle);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->availableSize() * kInitialScreenShare);
    setCentralWidget(m_area);
    setAcceptDrops(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The commands come first because menus and toolbar skip ids that have no action yet. The
    // histogram dock must exist before the commands are updated below, since UpdateCommand asks
    // whether it is visible.
    AddCommands();
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    BuildHistogramBar();
    // The route is put together anew on each call, so it holds no pointer to a window closed
    // since. It runs from the particular to the general: the active view, the picture commands,
    // the document, this frame, the application. Without a picture window only the last two
    // remain.
    m_commands.SetRoute([this]() -> std::vector<CCommandTarget*> {
        std::vector<CCommandTarget*> route;
        if (CChildFrame* frame = ActiveFrame()) {
            route.push_back(frame->View());
            route.push_back(&m_panel_commands);
            route.push_back(&m_effect_commands);
            route.push_back(&m_parameter_commands);
            route.push_back(&m_recipe_commands);
            route.push_back(&frame->DocumentTarget());
        }
        route.push_back(this);
        route.push_back(&m_parts.application);
        return route;
    });
    // Queued: a window that closes is gone from view by the time the next active one is looked for.
    connect(m_area, &QMdiArea::subWindowActivated, this, &CMainFrame::OnActiveFrameChanged, Qt::QueuedConnection);
    m_commands.UpdateAll();
}

void CMainFrame::OnActiveFrameChanged() {
    CChildFrame* frame = ActiveFrame();
    // Both connections belong to the window that was active before; they are dropped so that it no
    // longer drives the title. On the first call the handles are empty and disconnect does
    // nothing.
    disconnect(m_title_follower);
    disconnect(m_state_follower);
    // The pixel readout belongs to the window the mouse was last over.
    SetPaneText(STATUS_PANE_PROMPT, {});
    if (frame) {
        // The title depends on the window's own title and on whether it is maximised, so both
        // signals lead to UpdateFrameTitle.
        m_title_follower = connect(frame, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateFrameTitle);
        m_state_follower = connect(frame, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::UpdateFrameTitle);
        // The active picture's size and zoom show in the status bar.
        frame->Document().UpdateStatusPanes();
    } else {
        // Nothing is left to describe.
        for (const int pane : {STATUS_PANE_TIME, STATUS_PANE_SIZE, STATUS_PANE_PROFILE}) SetPaneText(pane, {});
    }
    UpdateFrameTitle();
    m_commands.UpdateAll();
    RefreshHistogram();
}

// With a picture window titled a.png that is not maximised, the frame reads "Kestrix - a.png";
// without a window it is the program's title alone.
void CMainFrame::UpdateFrameTitle() {
    const CChildFrame* frame = ActiveFrame();
    // A maximised window adds " - [its title]" to the program's title itself.
    setWindowTitle(frame && !frame->isMaximized() ? QStringLiteral("%1 - %2").arg(kProgramTitle, frame->windowTitle())
                                                  : QString::fromLatin1(kProgramTitle));
}

void CMainFrame::AddCommands() {
    for (const SCommandText& command : AppCommands()) m_commands.Add(command.id, command.text);
    for (const SCommandInfo& command : DocumentCommands()) {
        // Undo and Copy also answer their old keys.
        QList<QKeySequence> shortcuts;
        if (command.id == ID_EDIT_UNDO)
            shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)};
        if (command.id == ID_EDIT_COPY)
            shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)};
        // For commands other than Undo and Copy the list of shortcuts is empty.
        m_commands.Add(command.id, command.text, shortcuts);
    }
    for (const SCommandText& command : ViewCommands())
        m_commands.Add(command.id, command.text, ViewShortcuts(command.id));
    for (const SCommandText& command : FrameCommands())
        m_commands.Add(command.id, command.text, FrameShortcuts(command.id));
    for (const SCommandText& command : AcquireCommands())
        m_commands.Add(command.id, command.text, AcquireShortcuts(command.id));
    // The application adds its recent file entries here, before findChildren gathers the actions
    // for the frame and before BuildMenus looks them up.
    m_parts.addApplicationCommands(m_commands);
    // Every key works while the menu bar is hidden in full screen.
    addActions(m_commands.findChildren<QAction*>());
    // Escape leaves full screen; the key is live only there, so it reaches the windows otherwise.
    m_leave_full_screen = new QAction(this);
    m_leave_full_screen->setShortcut(QKeySequence(Qt::Key_Escape));
    m_leave_full_screen->setEnabled(false);
    // Escape runs the same command as the menu entry, so m_fullscreen and the entry's check mark
    // stay in step with the window.
    connect(m_leave_full_screen, &QAction::triggered, this, [this] { m_commands.Run(ID_FULL_SCREEN); });
    addAction(m_leave_full_screen);
}

void CMainFrame::BuildMenus() {
    // One menu bar serves with and without a document, so the menus always show every command icon.
    ApplyCommandIcons(m_commands);
    for (const SMenuLayout& layout : MenuLayout()) {
        QMenu* menu = menuBar()->addMenu(layout.title);
        FillMenu(menu, layout, m_commands);
        // Wrapping the title in a string_view makes this compare the text; two plain char pointers
        // would compare addresses.
        if (std::string_view(layout.title) == kWindowMenuTitle) m_windows->ListWindowsIn(menu);
    }
    // One style object serves the menu bar and, later, each context menu, so it must exist before
    // ShowContextMenu is called.
    m_menu_style = new CIconMenuStyle(this);
    m_menu_style->Attach(menuBar());
}

// The menu lives on the stack and exec returns when it closes. Its actions are children of the
// command table, so they outlast it.
void CMainFrame::ShowContextMenu(QPoint globalPosition) {
    QMenu menu(this);
    FillMenu(&menu, ContextMenuLayout(), m_commands);
    m_menu_style->AttachMenu(&menu);
    menu.exec(globalPosition);
}

void CMainFrame::BuildToolBar() {
    QToolBar* toolBar = addToolBar(QStringLiteral("Standard"));
    toolBar->setObjectName(QStringLiteral("toolbar128"));
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Commands not registered are left out; a gap only ever stands between two buttons.
    bool gap = false;
    for (const int id : ToolBarLayout()) {
        // A gap and an id without a command both give null here; the test on id below tells them
        // apart.
        QAction* action = id ? m_commands.Action(id) : nullptr;
        if (!action) {
            // A gap is only remembered, and drawn once another button follows. One before the
            // first button is dropped, one after the last is never drawn, and if a whole group
            // between two gaps is missing, its gaps become a single separator.
            gap = gap || (id == 0 && !toolBar->actions().isEmpty());
            continue;
        }
        if (gap) toolBar->addSeparator();
        gap = false;
        toolBar->addAction(action);
    }
}

void CMainFrame::BuildStatusBar() {
    const QFontMetrics metrics(statusBar()->font());
    for (const int pane : kPaneOrder) {
        auto* label = new QLabel(this);
        if (pane == 0) {
            statusBar()->addWidget(label, 1);
        } else {
            // The minimum width comes from the pane's sample text plus 8 pixels, so the panes
            // beside it keep their places when its text is emptied.
            label->setMinimumWidth(metrics.horizontalAdvance(kPaneWidthTexts[pane]) + 8);
            statusBar()->addPermanentWidget(label);
        }
        // Stored under the pane's number, not its place on the bar, so SetPaneText works whatever
        // kPaneOrder says.
        m_panes[pane] = label;
    }
    for (const int pane : {kCapsPane, kNumPane, kScrollPane}) m_panes[pane]->setAlignment(Qt::AlignCenter);
    // The locks are polled, so a key pressed while another program has the keyboard shows up as
    // well, at most about a quarter of a second late.
    auto* lockPoll = new QTimer(this);
    connect(lockPoll, &QTimer::timeout, this, &CMainFrame::UpdateLockPanes);
    lockPoll->start(kLockPollMs);
    // Fills the panes at once instead of leaving them empty until the first tick.
    UpdateLockPanes();
}

void CMainFrame::BuildHistogramBar() {
    // Made without a parent; setWidget below hands the bar to the dock, which owns it from then
    // on.
    m_histogram_bar = new CHistogramBar([this] { return ActiveDocument(); });
    m_histogram_dock = new QDockWidget(QStringLiteral("Histogram"), this);
    m_histogram_dock->setObjectName(QStringLiteral("histogram32876"));
    m_histogram_dock->setWidget(m_histogram_bar);
    // The dock is given the right-hand area before it is set floating, so it has a place in the
    // frame's layout to go back to.
    addDockWidget(Qt::RightDockWidgetArea, m_histogram_dock);
    m_histogram_dock->setFloating(true);
    m_histogram_dock->hide();
    // The command table is the context: the frame's members are gone when its window hides the bar on closing.
    connect(m_histogram_dock, &QDockWidget::visibilityChanged, &m_commands,
            [this] { m_commands.UpdateAction(ID_VIEW_HISTOGRAM); });
}

// Hides a visible bar, else shows it. Its place is worked out only on the first showing, and not
// at all if LoadHistogramPlace has set one; afterwards the bar comes back where the user left it.
void CMainFrame::ToggleHistogramBar() {
    if (m_histogram_dock->isVisible()) {
        m_histogram_dock->hide();
        return;
    }
    if (!m_histogram_placed) {
        const QRect frame = frameGeometry();
        QPoint at(frame.right() - kHistogramLeftOfRight, frame.top() + kHistogramBelowTop);
        // Wider than the room right of that point (a maximised window), it moves left: its close
        // button stays on the screen.
        if (const QScreen* shown = screen()) {
            const QRect room = shown->availableGeometry();
            const QSize size = m_histogram_dock->sizeHint();
            // QRect's right() is the last pixel inside, hence the + 1. With a screen from 0 to
            // 1919, a maximised frame gives x = 1619; a bar 400 wide is moved to 1520, so that it
            // ends at the edge. The outer max wins when the bar is larger than the screen, which
            // keeps its top left corner in view.
            at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())));
            at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height())));
        }
        m_histogram_dock->move(at);
        // This also tells StoreHistogramPlace that there is a place worth saving.
        m_histogram_placed = true;
    }
    m_histogram_dock->show();
}

void CMainFrame::LoadHistogramPlace(const CProfile& profile) {
    // A missing entry gives -1, which fits neither branch, so the bar stays unplaced and takes its
    // first position when shown.
    const int floating = profile.GetInt(kHistogramSection, "Floating", -1);
    if (floating == 1) {
        m_histogram_dock->move(profile.GetInt(kHistogramSection, "X", 0), profile.GetInt(kHistogramSection, "Y", 0));
        m_histogram_placed = true;
        return;
    }
    const auto area = static_cast<Qt::DockWidgetArea>(profile.GetInt(kHistogramSection, "Area", 0));
    // The number comes from a file, so only the four single areas are taken. Right is 2 in Qt and
    // passes; 0, or 3 for left and right together, leaves the bar as it was.
    if (floating == 0 && (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ||
                          area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)) {
        addDockWidget(area, m_histogram_dock);
        m_histogram_dock->setFloating(false);
        m_histogram_placed = true;
    }
}

void CMainFrame::StoreHistogramPlace(CProfile& profile) const {
    // A bar never shown keeps the place it would first take.
    if (!m_histogram_placed) return;
    // All four values are written in either state, but reading uses X and Y only for a floating
    // bar and Area only for a docked one.
    profile.SetInt(kHistogramSection, "Floating", m_histogram_dock->isFloating() ? 1 : 0);
    profile.SetInt(kHistogramSection, "Area", static_cast<int>(dockWidgetArea(m_histogram_dock)));
    profile.SetInt(kHistogramSection, "X", m_histogram_dock->x());
    profile.SetInt(kHistogramSection, "Y", m_histogram_dock->y());
}

void CMainFrame::RefreshHistogram() {
    // A hidden bar needs no update, since Qt paints it when it is shown again.
    if (m_histogram_dock->isVisible()) m_histogram_bar->update();
}

void CMainFrame::UpdateLockPanes() {
    const SKeyboardLocks locks = ReadKeyboardLocks();
    // A lock that is on shows the text that also set its pane's width; one that is off leaves the
    // pane empty.
    const auto show = [this](int pane, bool on) { SetPaneText(pane, on ? kPaneWidthTexts[pane] : ""); };
    show(kCapsPane, locks.caps);
    show(kNumPane, locks.num);
    show(kScrollPane, locks.scroll);
}

QMdiArea* CMainFrame::Area() const { return m_area; }

CChildFrame* CMainFrame::ActiveFrame() const {
    // Before the main window has ever been active the area names no current window; the most recently
    // activated one is the user's then. Windows not (or no longer) shown do not count.
    QMdiSubWindow* current = m_area->currentSubWindow();
    // The history runs from the window activated longest ago to the latest, and the loop goes on
    // to the end, so the last one not hidden wins.
    if (!current || current->isHidden()) {
        current = nullptr;
        for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::ActivationHistoryOrder))
            if (!window->isHidden()) current = window;
    }
    // The cast gives null for no window and for a window of another kind, so callers must test the
    // result.
    return qobject_cast<CChildFrame*>(current);
}

// The document stays with its window; use the pointer at once and do not keep it, as the window
// may close.
CPictureDocument* CMainFrame::ActiveDocument() const {
    CChildFrame* frame = ActiveFrame();
    return frame ? &frame->Document() : nullptr;
}

QString CMainFrame::PaneText(int pane) const {
    return pane >= 0 && pane < kStatusPanes ? m_panes[pane]->text() : QString();
}

void CMainFrame::SetPaneText(int pane, const QString& text) {
    // A pane number out of range is ignored, and PaneText answers it with an empty string.
    if (pane < 0 || pane >= kStatusPanes) return;
    m_panes[pane]->setText(text);
}

// Returns true for the frame's own ids, with ui filled in, and false for others, which leaves them
// to the application behind it on the route.
bool CMainFrame::UpdateCommand(int id, SCommandUi& ui) {
    switch (id) {
    case ID_FILE_CLOSE: ui.enabled = ActiveFrame() != nullptr; return true;
    case ID_CLOSE_ALL:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE:
    // This counts hidden windows too, while ActiveFrame passes over them, so these commands can be
    // enabled when Close is not.
    case ID_WINDOW_ARRANGE: ui.enabled = !m_area->subWindowList().isEmpty(); return true;
    case ID_FULL_SCREEN:
        ui.enabled = true;
        ui.checked = m_fullscreen;
        return true;
    case ID_MENU_STYLE_DEFAULT:
    case ID_MENU_STYLE_XP: ui.enabled = true; return true;
    case ID_VIEW_HISTOGRAM:
        ui.enabled = true;
        ui.checked = m_histogram_dock->isVisible();
        return true;
    default: return false;
    }
}

void CMainFrame::RunCommand(int id) {
    switch (id) {
    case ID_FILE_CLOSE:
        // close() can be refused, for instance when the user cancels the question about unsaved
        // changes.
        if (CChildFrame* frame = ActiveFrame()) frame->close();
        break;
    case ID_CLOSE_ALL: CloseAllDocuments(); break;
    case ID_WINDOW_CASCADE: m_windows->Cascade(); break;
    case ID_WINDOW_ARRANGE: m_windows->ArrangeIcons(); break;
    case ID_WINDOW_TILE: m_area->tileSubWindows(); break;
    case ID_FULL_SCREEN: ToggleFullScreen(); break;
    case ID_VIEW_HISTOGRAM: ToggleHistogramBar(); break;
    case ID_MENU_STYLE_DEFAULT:
    case ID_MENU_STYLE_XP:
        // Menus take the look as they open; the bar shows it at once.
        CIconMenuStyle::SetLook(id == ID_MENU_STYLE_XP ? CMenuLook::Xp : CMenuLook::Default);
        menuBar()->update();
        break;
    default: break;
    }
}

// The flag is turned first because the steps below and the check mark in UpdateCommand all follow
// it.
void CMainFrame::ToggleFullScreen() {
    m_fullscreen = !m_fullscreen;
    if (m_fullscreen) {
        showFullScreen();
        if (CChildFrame* frame = ActiveFrame()) frame->showMaximized();
    } else {
        showNormal();
    }
    m_leave_full_screen->setEnabled(m_fullscreen);
    // With the bar hidden its shortcuts still work, because AddCommands added the actions to the
    // frame itself.
    menuBar()->setVisible(!m_fullscreen);
    statusBar()->setVisible(!m_fullscreen);
    for (QToolBar* toolBar : findChildren<QToolBar*>()) toolBar->setVisible(!m_fullscreen);
}

// Lists the picture windows in the order they were opened. The document pointers are borrowed and
// hold only while those windows stay open.
std::vector<SDocumentEntry> CMainFrame::OpenDocuments() const {
    std::vector<SDocumentEntry> documents;
    for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = qobject_cast<CChildFrame*>(window))
            documents.push_back({QString::fromStdString(frame->Document().GetTitle()), &frame->Document()});
    return documents;
}

// Returns true once each window has agreed to close, and false as soon as the user cancels, a save
// fails or a window refuses. closeEvent relies on this to keep the program open.
bool CMainFrame::CloseAllDocuments() {
    // Several unsaved pictures are asked about once, in a list; one is asked about as its window closes.
    std::vector<CChildFrame*> unsaved;
    // titles runs parallel to unsaved: the numbers that dialog.Chosen() gives are places in both
    // lists.
    QStringList titles;
    for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = qobject_cast<CChildFrame*>(window); frame && frame->HasUnsavedChanges()) {
            unsaved.push_back(frame);
            titles << frame->windowTitle();
        }
    if (unsaved.size() > 1) {
        CUnsavedPicturesDialog dialog(titles, this);
        const CUnsavedPicturesDialog::CChoice choice = dialog.Ask();
        if (choice == CUnsavedPicturesDialog::CChoice::Cancel) return false;
        if (choice == CUnsavedPicturesDialog::CChoice::Save)
            for (const int chosen : dialog.Chosen()) {
                // A save given up or failed stops the closing; what was saved stays saved.
                m_area->setActiveSubWindow(unsaved[static_cast<size_t>(chosen)]);
                if (!unsaved[static_cast<size_t>(chosen)]->SaveChanges()) return false;
            }
        // Discarding waits until the chosen pictures are saved, since a save that fails returns
        // above before any window is touched here. Pictures left unchosen lose their changes, as
        // do all of them when the answer was not to save.
        for (CChildFrame* frame : unsaved) frame->Discard();
    }
    // subWindowList returns a copy, so windows that close do not disturb the loop. Those closed
    // before one refuses stay closed.
    for (QMdiSubWindow* window : m_area->subWindowList())
        if (!window->close()) return false;
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // An ignored event leaves the main window open; this is how Cancel also stops Exit.
    if (CloseAllDocuments()) event->accept();
    else event->ignore();
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
    // X11's key mapping leaves the keypad modifier out when shortcuts are matched, so keypad
    // shortcuts never fire there; their key presses arrive here instead.
    if (event->modifiers().testFlag(Qt::KeypadModifier) && m_commands.RunShortcut(event->keyCombination())) {
        event->accept();
        return;
    }
    // Keys without the keypad flag, and keypad keys that match no shortcut, take the usual way.
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Any URL is let in at this point; whether it names a local file is tested at the drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // One file is opened, as from the command line.
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL counts: with a.png and b.png dropped together a.png is opened, and a web
    // address in first place opens nothing.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    // The path goes to the function CImageApp supplied, which passes it as UTF-8 text to the
    // document template.
    m_parts.openFile(urls.first().toLocalFile().toStdString());
}
