/*
 * Runs a private X server and gives tests a screen to look at and act on, with a window manager, a
 * system tray, synthetic input and screen pictures. The constructor starts the server and opens
 * the connection that the window, tray and picture methods share. If that fails, m_error is set
 * and the connection stays null, so success must be established before atoms or windows are asked
 * for. A timer started by ownTray reads the connection's events and docks icons, which trayIcons
 * and openTrayMenu then work from.
 */
#include "virtual_display.hpp"

#include "support/support.hpp"

#include <xcb/xcb.h>

#include <QImage>
#include <QObject>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace quillon::test {
namespace {

// Frees what xcb hands out with malloc.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A null reply, which xcb gives for a failed request, stays null here and is not freed, so callers
// test the pointer.
template <class T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

}  // namespace

VirtualDisplay::VirtualDisplay(QSize screen) {
    // -displayfd: the server takes the first free display and says which.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                    QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    // The number and its line break may come in pieces, so the output is gathered until the break
    // is there; without it a display such as 12 could be taken for 1. A server that has exited
    // ends the wait early.
    QByteArray printed;
    spinUntil(
        [&] {
            printed += m_server.readAllStandardOutput();
            return printed.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30));
    if (!printed.contains('\n')) {
        m_error = QStringLiteral("Xvfb named no display: ") +
                  QString::fromUtf8(m_server.readAllStandardError());
        return;
    }
    m_name = QStringLiteral(":") + QString::fromLatin1(printed.trimmed());
    xcb_connection_t* connection = xcb_connect(m_name.toLatin1().constData(), nullptr);
    // xcb_connect gives an object even on failure, and it has to be released with xcb_disconnect
    // all the same. m_connection is set further down, so the destructor does not release it twice.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_error = QStringLiteral("cannot connect to ") + m_name;
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

// Takes things down in order of need: the timer that uses the connection, the window manager that
// is a client of the server, the connection, then the server. A process gets 10 seconds to end by
// itself before it is killed.
VirtualDisplay::~VirtualDisplay() {
    m_events.stop();
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(10000)) m_windowManager.kill();
    }
    if (m_connection) xcb_disconnect(m_connection);
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) m_server.kill();
    }
}

// The 0 lets the server make an atom that does not exist yet. Atom numbers are the same for all
// clients of a server, so one asked for here before a program uses the name still matches later.
std::uint32_t VirtualDisplay::atom(const char* name) {
    auto reply = owned(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

// Asks for one 32-bit unit, so the value is at most 4 bytes. A property that is absent or has
// another type comes back with no value, which the length check turns into nullopt.
std::optional<std::uint32_t> VirtualDisplay::cardinalProperty(Window window,
                                                              std::uint32_t property,
                                                              std::uint32_t type) {
    auto reply = owned(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

bool VirtualDisplay::runWindowManager() {
    if (!m_connection) return false;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // It announces itself on the root window once it manages the screen.
    const std::uint32_t check = atom("_NET_SUPPORTING_WM_CHECK");
    return spinUntil([&] {
        return m_windowManager.state() != QProcess::NotRunning &&
               cardinalProperty(m_root, check, XCB_ATOM_WINDOW).has_value();
    });
}

std::optional<VirtualDisplay::Window> VirtualDisplay::activeWindow() {
    const auto active = cardinalProperty(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!active || *active == XCB_WINDOW_NONE) return std::nullopt;
    return *active;
}

bool VirtualDisplay::ownTray() {
    if (!m_connection) return false;
    // The tray: a small panel in the top right corner of the screen.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_trayOwner = xcb_generate_id(m_connection);
    const std::uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_trayOwner, m_root,
                      static_cast<std::int16_t>(screen->width_in_pixels - kTraySize), 0, kTraySize,
                      kTraySize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(m_connection, m_trayOwner);
    const std::uint32_t selection = atom("_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(m_connection, m_trayOwner, selection, XCB_CURRENT_TIME);
    // Tells clients that started before us that a tray is there now.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = m_root;
    manager.type = atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = m_trayOwner;
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    // Taking a selection gives no reply, so the owner is read back to see whether it worked.
    // Waiting for this reply also sends off the requests queued above.
    auto owner = owned(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    if (!owner || owner->owner != m_trayOwner) return false;
    m_trayOpcode = atom("_NET_SYSTEM_TRAY_OPCODE");
    // Dock requests come as events; they are served while the test's loop runs.
    QObject::connect(&m_events, &QTimer::timeout, [this] { serveTray(); });
    m_events.start(20);
    return true;
}

// Empties the event queue of the connection; events other than dock requests are dropped, so no
// other code can wait for events on it.
void VirtualDisplay::serveTray() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const auto owned_event = owned(event);
        // The top bit marks an event sent by a client. A client message is type 33, so a sent one
        // has 161, and 161 & 0x7f = 33.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        constexpr std::uint32_t requestDock = 0;
        if (message->window != m_trayOwner || message->type != m_trayOpcode ||
            message->data.data32[1] != requestDock)
            continue;
        // As a tray does: the icon goes into the panel and is shown there.
        const Window icon = message->data.data32[2];
        xcb_reparent_window(m_connection, icon, m_trayOwner, 1, 1);
        xcb_map_window(m_connection, icon);
        // No reply is waited for here, so without the flush the icon could stay undocked until
        // some later request.
        xcb_flush(m_connection);
        m_docked.push_back(icon);
    }
}

// Serves pending dock requests first, so an icon need not wait for the next timer tick. Docked ids
// are not removed from the list when an icon goes away; the map state check leaves those out.
std::vector<QRect> VirtualDisplay::trayIcons() {
    serveTray();
    std::vector<QRect> boxes;
    for (const Window icon : m_docked)
        if (mapState(icon) == MapState::viewable)
            if (auto box = geometry(icon)) boxes.push_back(*box);
    return boxes;
}

// Gives at most one window per child of the root. The server lists children from bottom to top,
// hence the loop from the end.
std::vector<VirtualDisplay::TopLevel> VirtualDisplay::mappedWindowsOf(qint64 pid) {
    std::vector<TopLevel> found;
    if (!m_connection) return found;
    auto tree =
        owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree) return found;
    const Window* children = xcb_query_tree_children(tree.get());
    // Topmost first.
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
        if (auto top = windowOf(children[i], pid, 2)) found.push_back(*top);
    return found;
}

// Returns the program's own window rather than the frame around it. Starting with 2 at a child of
// the root, the search tests that child, its children and its grandchildren; at 0 a window is
// still tested but not entered.
std::optional<VirtualDisplay::TopLevel> VirtualDisplay::windowOf(Window window, qint64 pid,
                                                                 int depth) {
    auto attributes = owned(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    if (cardinalProperty(window, atom("_NET_WM_PID")) == std::optional<std::uint32_t>(pid))
        return TopLevel{window, attributes->override_redirect != 0,
                        geometry(window).value_or(QRect())};
    // A window manager's frame holds the program's window a level or two down.
    if (depth == 0 || attributes->override_redirect) return std::nullopt;
    auto tree =
        owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree) return std::nullopt;
    const Window* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
        if (auto inner = windowOf(children[i], pid, depth - 1)) return inner;
    return std::nullopt;
}

// Lists the direct children of the root, unmapped ones included, so a framed window shows up as
// its frame. Map and override values that cannot be read appear as -1, a missing pid as 0.
QString VirtualDisplay::describe() {
    QString text;
    if (!m_connection) return text;
    auto tree =
        owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree) return text;
    const Window* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        const Window window = children[i];
        auto attributes = owned(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        const QRect box = geometry(window).value_or(QRect());
        // The title is put in last: arg replaces the lowest marker left, so a title containing %5
        // could otherwise take up a later value.
        text += QStringLiteral("0x%1 %2x%3+%4+%5 map=%6 override=%7 pid=%8 \"%9\"\n")
                    .arg(window, 0, 16)
                    .arg(box.width())
                    .arg(box.height())
                    .arg(box.x())
                    .arg(box.y())
                    .arg(attributes ? attributes->map_state : -1)
                    .arg(attributes ? attributes->override_redirect : -1)
                    .arg(cardinalProperty(window, atom("_NET_WM_PID")).value_or(0))
                    .arg(title(window));
    }
    return text;
}

std::optional<VirtualDisplay::Window> VirtualDisplay::managedWindowOf(qint64 pid) {
    for (const TopLevel& top : mappedWindowsOf(pid))
        if (!top.overrideRedirect) return top.id;
    return std::nullopt;
}

VirtualDisplay::MapState VirtualDisplay::mapState(Window window) {
    auto attributes = owned(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    if (!attributes) return MapState::gone;
    switch (attributes->map_state) {
        case XCB_MAP_STATE_UNMAPPED:
            return MapState::unmapped;
        // Mapped itself, but inside an ancestor that is not.
        case XCB_MAP_STATE_UNVIEWABLE:
            return MapState::unviewable;
        default:
            return MapState::viewable;
    }
}

// The length counts 32-bit units, so at most 256 * 4 = 1024 bytes are read. The value has no
// closing null, which is why its length is handed over. Without the property the title is empty.
QString VirtualDisplay::title(Window window) {
    auto reply =
        owned(xcb_get_property_reply(m_connection,
                                     xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"),
                                                      atom("UTF8_STRING"), 0, 256),
                                     nullptr));
    if (!reply) return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// The position in the geometry reply is relative to the parent, so the window's origin is
// translated to the root. Without borders, a window at 4,20 in a frame at 100,50 gives 104,70.
std::optional<QRect> VirtualDisplay::geometry(Window window) {
    auto box = owned(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!box) return std::nullopt;
    auto placed = owned(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!placed) return std::nullopt;
    return QRect(placed->dst_x, placed->dst_y, box->width, box->height);
}

// Asks the program to close the window, as a window manager would; the program decides, so the
// window may stay.
void VirtualDisplay::requestClose(Window window) {
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = atom("WM_PROTOCOLS");
    close.data.data32[0] = atom("WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    // No mask: the event goes to the client that made the window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&close));
    xcb_flush(m_connection);
}

void VirtualDisplay::minimise(Window window) {
    constexpr std::uint32_t iconic = 3;
    const std::uint32_t state[] = {iconic, XCB_WINDOW_NONE};
    const std::uint32_t wmState = atom("WM_STATE");
    // The state is written before the unmap, so that a client reacting to the unmap already finds
    // iconic there.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2,
                        state);
    xcb_unmap_window(m_connection, window);
    xcb_flush(m_connection);
}

void VirtualDisplay::move(Window window, QPoint to) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(to.x()),
                                    static_cast<std::uint32_t>(to.y())};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(m_connection);
}

// Blocks for up to 10 seconds without running the test's event loop. False means that xdotool did
// not start, ran too long, crashed or returned an error code.
bool VirtualDisplay::input(const QStringList& xdotoolArguments) {
    QProcess tool;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), xdotoolArguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

// A null area stands for the whole screen. On a screen 1280 wide, 200x100 at 1200,50 is cut to
// 80x100.
QImage VirtualDisplay::grab(QRect area) {
    if (!m_connection) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // The server refuses an area that reaches off the screen.
    area = area.isNull() ? whole : area.intersected(whole);
    if (area.isEmpty()) return {};
    auto image = owned(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                      static_cast<std::int16_t>(area.x()), static_cast<std::int16_t>(area.y()),
                      static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0u),
        nullptr));
    // The image data belongs to the reply, which is freed on return, so the copy below is what the
    // caller can keep.
    if (!image || image->depth != 24) return {};
    // Depth 24 comes as 32 bits a pixel, blue first: Qt's RGB32 on this byte order.
    return QImage(xcb_get_image_data(image.get()), area.width(), area.height(),
                  QImage::Format_RGB32)
        .copy();
}

// One pixel unlike the first is enough. A single-colour area and an empty picture both count as
// not drawn.
bool VirtualDisplay::drawn(QRect area) {
    const QImage shown = grab(area);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != shown.pixel(0, 0)) return true;
    return false;
}

// Needs ownTray before it. Takes the icon docked first among those showing, whatever program it
// belongs to; pid serves to find the menu.
bool VirtualDisplay::openTrayMenu(qint64 pid) {
    std::optional<QRect> icon;
    if (!spinUntil([&] {
            const auto icons = trayIcons();
            if (!icons.empty()) icon = icons.front();
            return icon.has_value();
        }))
        return false;
    const QPoint middle = icon->center();
    if (!input(
            {"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "3"}))
        return false;
    // The menu is a popup of the program.
    return spinUntil([&] {
        // A window is mapped before it is painted, so the menu counts as open once something is
        // drawn in it.
        for (const auto& top : mappedWindowsOf(pid))
            if (top.overrideRedirect && drawn(top.box)) return true;
        return false;
    });
}

}  // namespace quillon::test
