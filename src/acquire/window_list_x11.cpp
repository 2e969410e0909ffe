// The window list and window geometry on X11, through the display connection Qt already holds.
#include <xcb/xcb.h>
#include <QGuiApplication>

#include <algorithm>
#include <memory>
#include <string>

#include "acquire/window_list.h"

namespace {

// Replies from xcb are allocated with malloc and belong to the caller, hence free as the deleter.
// A failed request gives a null reply, which the pointer holds without calling free, so callers
// test for it.
template <typename T>
using CXcbReply = std::unique_ptr<T, decltype(&free)>;

template <typename T>
CXcbReply<T> Reply(T* reply) {
    return CXcbReply<T>(reply, &free);
}

// Null before the application object exists and on platforms other than X11, such as Wayland. The
// connection is Qt's, so nothing here closes it.
xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    // The 1 asks for an existing atom only: a name nobody has registered yields XCB_ATOM_NONE,
    // which Values, Text and Contains take as absent.
    auto reply = Reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(std::char_traits<char>::length(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property's 32-bit values; empty when the window has none of that type.
std::vector<uint32_t> Values(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return {};
    auto reply = Reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so 12 bytes are three values. A property of another type comes back
    // with no data and gives an empty result.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

QString Text(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return {};
    // The limit counts four-byte units: 259 of them are 1036 bytes, room for 259 characters even
    // at UTF-8's four bytes each.
    auto reply = Reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, kMaxCaptureTitle), nullptr));
    if (!reply || reply->format != 8) return {};
    const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return type == XCB_ATOM_STRING ? QString::fromLatin1(text, length) : QString::fromUtf8(text, length);
}

// Each atom costs a round trip to the server, so a listing fetches the set once and passes it
// down.
struct CAtoms {
    xcb_atom_t utf8, net_name, stacking, state, hidden, type, desktop, dock, wm_state;
    explicit CAtoms(xcb_connection_t* c)
        : utf8(Atom(c, "UTF8_STRING")),
          net_name(Atom(c, "_NET_WM_NAME")),
          stacking(Atom(c, "_NET_CLIENT_LIST_STACKING")),
          state(Atom(c, "_NET_WM_STATE")),
          hidden(Atom(c, "_NET_WM_STATE_HIDDEN")),
          type(Atom(c, "_NET_WM_WINDOW_TYPE")),
          desktop(Atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP")),
          dock(Atom(c, "_NET_WM_WINDOW_TYPE_DOCK")),
          wm_state(Atom(c, "WM_STATE")) {}
};

QString Title(xcb_connection_t* connection, const CAtoms& atoms, xcb_window_t window) {
    QString title = Text(connection, window, atoms.net_name, atoms.utf8);
    // A window without a UTF-8 title is asked for the older WM_NAME, which is read as Latin-1.
    if (title.isEmpty()) title = Text(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    return title.left(kMaxCaptureTitle);
}

bool Contains(const std::vector<uint32_t>& values, xcb_atom_t atom) {
    return atom != XCB_ATOM_NONE && std::find(values.begin(), values.end(), atom) != values.end();
}

// Either of two signs is enough: the hidden state among the window's states, or the iconic state
// as the first value of WM_STATE. That property has a type of the same name, so its atom is passed
// twice.
bool IsMinimised(xcb_connection_t* connection, const CAtoms& atoms, xcb_window_t window) {
    constexpr uint32_t kIconicState = 3;
    if (Contains(Values(connection, window, atoms.state, XCB_ATOM_ATOM), atoms.hidden)) return true;
    const std::vector<uint32_t> wmState = Values(connection, window, atoms.wm_state, atoms.wm_state);
    return !wmState.empty() && wmState[0] == kIconicState;
}

// The window's inside in root coordinates; empty when it is not viewable or minimised.
QRect ViewableRect(xcb_connection_t* connection, const CAtoms& atoms, xcb_window_t window) {
    auto attributes =
        Reply(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    // Viewable means mapped along with all its ancestors. Override-redirect windows are those the
    // window manager leaves alone, typically menus and tooltips.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect) return {};
    if (IsMinimised(connection, atoms, window)) return {};
    auto geometry = Reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry) return {};
    // The geometry's own position is relative to the parent, often a window manager's frame.
    // Translating the window's corner to the root gives the screen position: a window at 4,24 in a
    // frame at 100,100 lies at 104,124, borders aside.
    auto origin = Reply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, Root(connection), 0, 0), nullptr));
    if (!origin) return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// Top-level windows bottom first: the window manager's stacking list where there is one, the root's
// children otherwise.
std::vector<uint32_t> StackingOrder(xcb_connection_t* connection, const CAtoms& atoms) {
    const xcb_window_t root = Root(connection);
    std::vector<uint32_t> windows = Values(connection, root, atoms.stacking, XCB_ATOM_WINDOW);
    if (!windows.empty()) return windows;
    auto tree = Reply(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) return {};
    // The children lie inside the reply, so they are copied out before it is freed.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<uint32_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

}  // namespace

bool CanListWindows() { return Connection() != nullptr; }

std::vector<SCaptureWindow> ListCaptureWindows() {
    xcb_connection_t* connection = Connection();
    if (!connection) return {};
    const CAtoms atoms(connection);
    const std::vector<uint32_t> order = StackingOrder(connection, atoms);
    std::vector<SCaptureWindow> windows;
    // Walking backwards turns bottom first into topmost first. The limit counts accepted windows,
    // so the lowest ones are those that fall away.
    for (auto window = order.rbegin(); window != order.rend() && int(windows.size()) < kMaxCaptureWindows; ++window) {
        const QRect rect = ViewableRect(connection, atoms, *window);
        // An inside 4 pixels wide is dropped and one of 5 kept. The empty rectangle of a hidden or
        // vanished window has width 0 and drops out here too.
        if (rect.width() <= kMinCaptureSide || rect.height() <= kMinCaptureSide) continue;
        const std::vector<uint32_t> types = Values(connection, *window, atoms.type, XCB_ATOM_ATOM);
        if (Contains(types, atoms.desktop) || Contains(types, atoms.dock)) continue;
        const QString title = Title(connection, atoms, *window);
        if (!title.isEmpty()) windows.push_back({*window, title});
    }
    return windows;
}

QRect CaptureWindowRect(uint32_t id) {
    xcb_connection_t* connection = Connection();
    if (!connection) return {};
    return ViewableRect(connection, CAtoms(connection), id);
}

void RaiseCaptureWindow(uint32_t id) {
    xcb_connection_t* connection = Connection();
    if (!connection) return;
    // A window manager stacks the frames it put around the windows: it is asked to bring the window
    // up. Without one the window itself is restacked.
    const xcb_window_t root = Root(connection);
    // A filled stacking list is taken as the sign of a running window manager, the same test
    // StackingOrder makes.
    if (!Values(connection, root, CAtoms(connection).stacking, XCB_ATOM_WINDOW).empty()) {
        constexpr uint32_t kFromPager = 2;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = Atom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = kFromPager;
        event.data.data32[1] = XCB_CURRENT_TIME;
        // The message is sent to the root, where these masks deliver it to the window manager;
        // event.window names the window meant.
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    // xcb holds requests in a buffer: unflushed, this one could still be waiting while
    // CaptureWindow allows time for the repaint.
    xcb_flush(connection);
}
