#pragma once
// The two menu looks of the main frame: "Default", a classic flat menu, and "XP", a menu with a
// shaded icon column and a framed highlight. The look is a process-wide choice; a menu takes the
// choice that holds when it opens and keeps it while it stays open.
#include <QProxyStyle>

class QMenu;
class QStyleOptionMenuItem;
class QMenuBar;

enum class CMenuLook { Default = 0, Xp = 1 };

// The drawing modes: one for when the desktop shows its classic look, one for its XP look.
// Each is 1 (XP) or 0 (default); both are 1 when the program starts.
struct SMenuDrawModes {
    int classic = 1;
    int xp = 1;
};
extern SMenuDrawModes g_menu_draw_modes;

class CIconMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit CIconMenuStyle(QObject* owner);

    // Sets both drawing modes; the next menu opened shows the new look.
    static void SetLook(CMenuLook look);
    // The look the desktop's current style asks for now.
    CMenuLook CurrentLook() const;

    // Draws the bar and each of its menus, those added later included, in this style.
    void Attach(QMenuBar* bar);
    // Draws a menu of its own (a context menu) and its submenus in this style.
    void AttachMenu(QMenu* menu);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

protected:
    // Styles the menus added to a styled bar or menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An open menu keeps the look it opened with; the bar follows the current one.
    CMenuLook LookOf(const QWidget* widget) const;
    int MnemonicFlag(const QStyleOption* option, const QWidget* widget) const;
    void DrawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const;
    void DrawMenuBarItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const;
};
