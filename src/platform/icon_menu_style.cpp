/*
 * Draws menus and menu bars in one of two looks and leaves everything else to the base style.
 * Attaching gives a menu this style and an event filter, and walks down its submenus; the filter
 * catches menus added later. When a menu is about to show, the current look is stored as a
 * property on it, and both measuring and painting read that property through LookOf, so the two
 * agree while the menu is open. The item sizes and the drawing offsets come from one shared
 * geometry table.
 */
#include "platform/icon_menu_style.h"

#include <QActionEvent>
#include <QApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOption>

SMenuDrawModes g_menu_draw_modes;

namespace {

constexpr int kIconSize = 16;
constexpr int kShortcutGap = 24;
constexpr int kArrowSize = 4;
// The look a menu took when it opened, and the mark of a menu already drawn by this style.
constexpr const char* kLookProperty = "kestrixMenuLook";
constexpr const char* kAttachedProperty = "kestrixMenuStyled";

// Used by sizeFromContents to reserve room and by DrawMenuItem to place things in it, so a changed
// value moves both together.
struct SLookGeometry {
    int gutter;       // the icon column's width
    int textGap;      // between the column and the text
    int rightMargin;  // room for the submenu arrow
    int minItemHeight;
    int itemPadding;  // added to the text's height
    int separatorHeight;
};
constexpr SLookGeometry kDefaultGeometry{22, 4, 20, 20, 6, 9};
constexpr SLookGeometry kXpGeometry{26, 8, 24, 23, 8, 5};

const SLookGeometry& GeometryOf(CMenuLook look) { return look == CMenuLook::Xp ? kXpGeometry : kDefaultGeometry; }

// The XP look's own colours; the highlight follows the desktop's.
const QColor kXpBack(0xFC, 0xFC, 0xF9);
const QColor kXpColumnLight(0xFB, 0xFA, 0xF6);
const QColor kXpColumnDark(0xD9, 0xD6, 0xC8);
const QColor kXpFrame(0x8A, 0x86, 0x7A);
const QColor kXpSeparator(0xC5, 0xC2, 0xB8);
const QColor kXpDisabledText(0xA7, 0xA4, 0x98);
const QColor kXpIconShadow(0, 0, 0, 70);

// The share is the weight of the first colour: 1 gives it unchanged, 0 gives the second. A channel
// of 0 mixed with white at 0.25 becomes 0.75, about 191 of 255. Alpha is not carried over.
QColor Blend(const QColor& colour, const QColor& with, double share) {
    return QColor::fromRgbF(float(colour.redF() * share + with.redF() * (1 - share)),
                            float(colour.greenF() * share + with.greenF() * (1 - share)),
                            float(colour.blueF() * share + with.blueF() * (1 - share)));
}

// Takes the Active group whatever the window's state, so the highlight does not fade when the
// window loses activation.
QColor XpHighlightFill(const QPalette& palette, double share = 0.25) {
    return Blend(palette.color(QPalette::Active, QPalette::Highlight), Qt::white, share);
}

// The shade runs only from left to right, so the pieces painted item by item join into one
// unbroken column.
void FillXpColumn(QPainter* painter, const QRect& column) {
    QLinearGradient shade(column.topLeft(), column.topRight());
    shade.setColorAt(0, kXpColumnLight);
    shade.setColorAt(1, kXpColumnDark);
    painter->fillRect(column, shade);
}

// The menu's background behind the items: the icon column starts inside the frame.
void FillMenuBack(QPainter* painter, const QRect& rect, int left, CMenuLook look, const QPalette& palette) {
    if (look == CMenuLook::Default) {
        painter->fillRect(rect, palette.window());
        return;
    }
    painter->fillRect(rect, kXpBack);
    FillXpColumn(painter, QRect(left, rect.top(), kXpGeometry.gutter, rect.height()));
}

// The first colour goes on the top and left edges, the second on the bottom and right; swapping
// them turns a raised frame into a sunken one.
void DrawRaisedFrame(QPainter* painter, const QRect& rect, const QPalette& palette, bool sunken) {
    const QColor first = sunken ? palette.color(QPalette::Dark) : palette.color(QPalette::Light);
    const QColor second = sunken ? palette.color(QPalette::Light) : palette.color(QPalette::Dark);
    painter->setPen(first);
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->setPen(second);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
}

// The offsets fit a box of 16 pixels, the value of kIconSize; another icon size needs other
// points.
void DrawCheckMark(QPainter* painter, const QRect& box, const QColor& colour) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, 2));
    const QPointF origin = box.topLeft();
    const QPointF tick[] = {origin + QPointF(3.5, 8), origin + QPointF(6.5, 11), origin + QPointF(12.5, 4.5)};
    painter->drawPolyline(tick, 3);
    painter->restore();
}

// The arrow covers 8 to 12 pixels in from the right edge, inside the right margin of either look
// (20 or 24), so it does not touch the text.
void DrawSubmenuArrow(QPainter* painter, const QRect& item, const QColor& colour) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    const QPointF tip(item.right() - 8, item.center().y() + 0.5);
    const QPointF arrow[] = {tip, tip + QPointF(-kArrowSize, -kArrowSize), tip + QPointF(-kArrowSize, kArrowSize)};
    painter->drawPolygon(arrow, 3);
    painter->restore();
}

// A darkened copy of the icon's shape, drawn under an icon raised by hovering.
QPixmap ShadowOf(const QPixmap& pixmap) {
    QPixmap shadow(pixmap.size());
    // The size above is in device pixels; with the same ratio the shadow covers the same logical
    // area as the icon on a scaled screen.
    shadow.setDevicePixelRatio(pixmap.devicePixelRatio());
    shadow.fill(Qt::transparent);
    QPainter painter(&shadow);
    painter.drawPixmap(0, 0, pixmap);
    // SourceIn keeps the fill only where the icon has already been painted and scales it by the
    // icon's alpha, so transparent parts cast no shadow.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shadow.rect(), kXpIconShadow);
    return shadow;
}

}  // namespace

// QWidget::setStyle does not take ownership of a style, so the owner, as QObject parent, is what
// deletes this one.
CIconMenuStyle::CIconMenuStyle(QObject* owner) { setParent(owner); }

void CIconMenuStyle::SetLook(CMenuLook look) {
    g_menu_draw_modes.classic = g_menu_draw_modes.xp = static_cast<int>(look);
}

CMenuLook CIconMenuStyle::CurrentLook() const {
    // Qt's "windows" style is the desktop's classic look; every other style counts as the XP look.
    const bool classic = baseStyle()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
    // The modes are plain integers: 0 means the default look and any other value the XP look.
    return (classic ? g_menu_draw_modes.classic : g_menu_draw_modes.xp) ? CMenuLook::Xp : CMenuLook::Default;
}

CMenuLook CIconMenuStyle::LookOf(const QWidget* widget) const {
    // The property is missing on a menu bar and on a menu that has not opened yet; these, and a
    // null widget, get the current look.
    const QVariant taken = widget ? widget->property(kLookProperty) : QVariant();
    return taken.isValid() ? static_cast<CMenuLook>(taken.toInt()) : CurrentLook();
}

void CIconMenuStyle::Attach(QMenuBar* bar) {
    // A style set on a widget does not pass to its children, so each menu has to be given it
    // separately below.
    bar->setStyle(this);
    bar->installEventFilter(this);
    for (QAction* action : bar->actions())
        if (QMenu* menu = action->menu()) AttachMenu(menu);
}

void CIconMenuStyle::AttachMenu(QMenu* menu) {
    // A menu can be reached more than once, through several actions or through the event filter.
    // The mark prevents a second aboutToShow connection, and because it is set before the submenus
    // are walked, the recursion also ends if menus refer back to each other.
    if (menu->property(kAttachedProperty).toBool()) return;
    menu->setProperty(kAttachedProperty, true);
    menu->setStyle(this);
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        const int look = static_cast<int>(CurrentLook());
        if (menu->property(kLookProperty) == QVariant(look)) return;
        // Stored before the event is sent, because the new layout calls sizeFromContents, which
        // reads the look from this property.
        menu->setProperty(kLookProperty, look);
        // The looks measure their items differently: the menu lays them out again.
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(menu, &change);
    });
    for (QAction* action : menu->actions())
        if (QMenu* submenu = action->menu()) AttachMenu(submenu);
}

bool CIconMenuStyle::eventFilter(QObject* watched, QEvent* event) {
    // An action must already have its menu when it is added, since only that moment is watched.
    // The event still goes on to its receiver through the base class.
    if (event->type() == QEvent::ActionAdded)
        if (QMenu* menu = static_cast<QActionEvent*>(event)->action()->menu()) AttachMenu(menu);
    return QProxyStyle::eventFilter(watched, event);
}

void CIconMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    switch (element) {
    case PE_PanelMenu:
        if (qobject_cast<const QMenu*>(widget)) {
            // The panel's rectangle includes the one-pixel frame, while an item's rectangle starts
            // inside it. The extra pixel puts the column where DrawMenuItem paints it from
            // rect.left().
            FillMenuBack(painter, option->rect, option->rect.left() + 1, LookOf(widget), option->palette);
            return;
        }
        break;
    case PE_FrameMenu:
        if (qobject_cast<const QMenu*>(widget)) {
            const QRect frame = option->rect.adjusted(0, 0, -1, -1);
            if (LookOf(widget) == CMenuLook::Xp) {
                painter->setPen(kXpFrame);
                painter->setBrush(Qt::NoBrush);
                // An outline drawn with a one-pixel pen is one pixel wider and higher than its
                // rectangle: a menu 100 wide has a frame of 99 and an outline that covers all 100.
                painter->drawRect(frame);
            } else {
                DrawRaisedFrame(painter, frame, option->palette, false);
            }
            return;
        }
        break;
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CIconMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    // The cast gives null for any other kind of option, and the base style then draws the control.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    switch (element) {
    case CE_MenuItem: DrawMenuItem(*item, painter, widget); return;
    case CE_MenuEmptyArea:
        FillMenuBack(painter, item->rect, item->rect.left() + 1, LookOf(widget), item->palette);
        return;
    case CE_MenuBarItem: DrawMenuBarItem(*item, painter, widget); return;
    case CE_MenuBarEmptyArea: painter->fillRect(item->rect, item->palette.window()); return;
    default: QProxyStyle::drawControl(element, option, painter, widget); return;
    }
}

// Either flag removes the ampersand from the text; they differ in whether the letter after it is
// underlined. The hint is asked of the outermost style, so a style wrapped around this one can
// decide.
int CIconMenuStyle::MnemonicFlag(const QStyleOption* option, const QWidget* widget) const {
    return proxy()->styleHint(SH_UnderlineShortcut, option, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
}

// Paints in layers, each over the one before: background, highlight, check box, icon, text,
// submenu arrow. A separator stops after the background and its line, and restores the painter
// itself before returning.
void CIconMenuStyle::DrawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const {
    const CMenuLook look = LookOf(widget);
    const SLookGeometry& geometry = GeometryOf(look);
    const QPalette& palette = item.palette;
    const QRect& rect = item.rect;
    const bool xp = look == CMenuLook::Xp;
    painter->save();
    FillMenuBack(painter, rect, rect.left(), look, palette);

    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = rect.center().y();
        if (xp) {
            painter->setPen(kXpSeparator);
            // The line starts after the column and gap, 26 + 8 = 34 pixels in, so the shaded
            // column is not cut.
            painter->drawLine(rect.left() + geometry.gutter + geometry.textGap, y, rect.right(), y);
        } else {
            painter->setPen(palette.color(QPalette::Dark));
            painter->drawLine(rect.left() + 1, y, rect.right() - 1, y);
            painter->setPen(palette.color(QPalette::Light));
            painter->drawLine(rect.left() + 1, y + 1, rect.right() - 1, y + 1);
        }
        painter->restore();
        return;
    }

    const bool enabled = item.state & State_Enabled;
    const bool selected = item.state & State_Selected;
    const bool checked = item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
    if (selected) {
        if (xp) {
            // With the outline's extra pixel this leaves one pixel free at each side and uses the
            // full height: in an item 100 by 23, the outline covers columns 1 to 98 and rows 0 to
            // 22.
            const QRect box = rect.adjusted(1, 0, -2, -1);
            painter->setPen(enabled ? palette.color(QPalette::Active, QPalette::Highlight) : kXpSeparator);
            painter->setBrush(enabled ? XpHighlightFill(palette) : QColor(kXpBack));
            painter->drawRect(box);
        } else {
            painter->fillRect(rect, palette.brush(QPalette::Active, QPalette::Highlight));
        }
    }

    // Centred in the column: 5 pixels are left on each side of the icon in the XP look (26 wide),
    // 3 in the default look (22 wide).
    const QRect iconRect = QStyle::alignedRect(item.direction, Qt::AlignCenter, QSize(kIconSize, kIconSize),
                                               QRect(rect.left(), rect.top(), geometry.gutter, rect.height()));
    QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // Disabled is tested before selected, so a disabled item keeps its grey text even under the
    // highlight. The XP highlight is pale and keeps the normal text colour.
    if (!enabled) text = xp ? kXpDisabledText : palette.color(QPalette::Disabled, QPalette::WindowText);
    else if (selected && !xp) text = palette.color(QPalette::Active, QPalette::HighlightedText);

    if (checked) {
        if (xp) {
            painter->setPen(palette.color(QPalette::Active, QPalette::Highlight));
            // Both shares are stronger than the 0.25 of the item's highlight, so the box still
            // stands out when the item is selected.
            painter->setBrush(XpHighlightFill(palette, selected ? 0.5 : 0.35));
            painter->drawRect(iconRect.adjusted(-3, -3, 2, 2));
        } else {
            DrawRaisedFrame(painter, iconRect.adjusted(-2, -2, 1, 1), palette, true);
        }
        // An item with an icon shows its checked state by the box around the icon; the tick would
        // be drawn beneath it.
        if (item.icon.isNull()) DrawCheckMark(painter, iconRect, text);
    }
    if (!item.icon.isNull()) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Active : QIcon::Normal;
        // The device's pixel ratio is passed so that the icon has enough pixels for a scaled
        // screen.
        const QPixmap pixmap = item.icon.pixmap(QSize(kIconSize, kIconSize), painter->device()->devicePixelRatioF(),
                                                mode, checked ? QIcon::On : QIcon::Off);
        // A checked icon stays still, centred in its box; for the others, shadow and icon move one
        // pixel in opposite directions.
        if (xp && selected && enabled && !checked) {
            // The hovered icon rises off its shadow.
            painter->drawPixmap(iconRect.topLeft() + QPoint(1, 1), ShadowOf(pixmap));
            painter->drawPixmap(iconRect.topLeft() - QPoint(1, 1), pixmap);
        } else {
            painter->drawPixmap(iconRect.topLeft(), pixmap);
        }
    }

    QFont font = item.font;
    if (item.menuItemType == QStyleOptionMenuItem::DefaultItem) font.setBold(true);
    painter->setFont(font);
    const QRect textRect = rect.adjusted(geometry.gutter + geometry.textGap, 0, -geometry.rightMargin, 0);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | MnemonicFlag(&item, widget);
    // A tab separates label and shortcut: "Open\tCtrl+O" gives "Open", drawn at the left, and
    // "Ctrl+O", drawn at the right of the same rectangle. Without a tab the whole text is the
    // label.
    const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
    const QString label = tab < 0 ? item.text : item.text.left(tab);
    const QString shortcut = tab < 0 ? QString() : item.text.mid(tab + 1);
    const bool etched = !enabled && !selected && !xp;
    if (etched) {
        // The classic look engraves disabled text: a light copy below and right.
        painter->setPen(palette.color(QPalette::Light));
        painter->drawText(textRect.translated(1, 1), flags | Qt::AlignLeft, label);
        painter->drawText(textRect.translated(1, 1), flags | Qt::AlignRight, shortcut);
    }
    // The real text comes second, so that it lies over the light copy.
    painter->setPen(text);
    painter->drawText(textRect, flags | Qt::AlignLeft, label);
    painter->drawText(textRect, flags | Qt::AlignRight, shortcut);
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) DrawSubmenuArrow(painter, rect, text);
    painter->restore();
}

void CIconMenuStyle::DrawMenuBarItem(const QStyleOptionMenuItem& item, QPainter* painter, const QWidget* widget) const {
    const QPalette& palette = item.palette;
    const bool enabled = item.state & State_Enabled;
    // Each state includes the one before: an open title is selected, and a selected one is
    // enabled, so a disabled title is drawn without a highlight.
    const bool selected = enabled && (item.state & State_Selected);
    const bool open = selected && (item.state & State_Sunken);
    QColor text = palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter->save();
    painter->fillRect(item.rect, palette.window());
    const QRect box = item.rect.adjusted(0, 1, -1, -1);
    if (LookOf(widget) == CMenuLook::Xp) {
        if (open) {
            // The open title joins its menu: the same colours, no line below.
            painter->fillRect(box, kXpColumnLight);
            painter->setPen(kXpFrame);
            // Draws up the left side, across the top and down the right. The extra pixel reaches
            // the item's last row: a height of 20 gives a box of rows 1 to 18 and sides down to
            // row 19.
            painter->drawPolyline(QPolygon(
                {box.bottomLeft() + QPoint(0, 1), box.topLeft(), box.topRight(), box.bottomRight() + QPoint(0, 1)}));
        } else if (selected) {
            painter->setPen(palette.color(QPalette::Active, QPalette::Highlight));
            painter->setBrush(XpHighlightFill(palette));
            painter->drawRect(box);
        }
    } else if (selected) {
        painter->fillRect(item.rect, palette.brush(QPalette::Active, QPalette::Highlight));
        text = palette.color(QPalette::Active, QPalette::HighlightedText);
    }
    painter->setFont(item.font);
    painter->setPen(text);
    painter->drawText(item.rect, Qt::AlignCenter | Qt::TextSingleLine | MnemonicFlag(&item, widget), item.text);
    painter->restore();
}

QSize CIconMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                       const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Anything but a menu item measured for a QMenu, menu bar titles included, keeps the base
    // style's size.
    if (type != CT_MenuItem || !item || !qobject_cast<const QMenu*>(widget))
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const SLookGeometry& geometry = GeometryOf(LookOf(widget));
    if (item->menuItemType == QStyleOptionMenuItem::Separator) return {size.width(), geometry.separatorHeight};
    // In the XP look, a text of 80 by 16 takes 26 + 8 + 80 + 24 = 138 pixels; a reserved shortcut
    // width of 40 adds 40 + 24, giving 202. The height is the larger of 16 + 8 and 23, so 24.
    int width = geometry.gutter + geometry.textGap + size.width() + geometry.rightMargin;
    if (item->text.contains(QLatin1Char('\t'))) width += item->reservedShortcutWidth + kShortcutGap;
    return {width, std::max(size.height() + geometry.itemPadding, geometry.minItemHeight)};
}

int CIconMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    // The one-pixel panel width matches the frame drawn in drawPrimitive, and the zero side margin
    // lets items start right inside it; the column's offset of one pixel depends on both.
    if (qobject_cast<const QMenu*>(widget)) {
        switch (metric) {
        case PM_MenuPanelWidth: return 1;
        case PM_MenuHMargin: return 0;
        case PM_MenuVMargin: return 2;
        case PM_SmallIconSize: return kIconSize;
        default: break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}
