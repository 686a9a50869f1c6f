#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace quillon::test {

// An X server of its own (Xvfb on the first free display) and a client of
// it that acts as the desktop around a program: it can own the tray, finds
// the program's windows, sends the close request a window manager sends,
// and reads what is on screen.
class VirtualDisplay {
public:
    using Window = std::uint32_t;
    enum class MapState { unmapped, unviewable, viewable, gone };

    // A screen of `screen` pixels: a high-density one has more of them, or
    // a scaled window covers the tray.
    explicit VirtualDisplay(QSize screen = QSize(1280, 800));
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // False when the server did not come up (the reason is in error()).
    bool ready() const { return m_connection != nullptr; }
    QString error() const { return m_error; }
    // The value for DISPLAY, such as ":3".
    QString name() const { return m_name; }

    // Runs a window manager (openbox) on the display, which frames the
    // windows it manages; false when none came up.
    bool runWindowManager();
    // The window the window manager made active, if any.
    std::optional<Window> activeWindow();
    // Owns the system tray selection, so programs find a tray host, and
    // docks the icons that ask for it in a panel in the top right corner.
    bool ownTray();
    // Where the docked tray icons are on the screen.
    std::vector<QRect> trayIcons();
    // The mapped top-level window of `pid` that a window manager would
    // manage (no override-redirect popups or tray icons), if any.
    std::optional<Window> managedWindowOf(qint64 pid);
    struct TopLevel {
        Window id;
        // Popups and undocked tray icons: no window manager would manage them.
        bool overrideRedirect;
        QRect box;
    };
    // The mapped top-level windows of `pid`, topmost first; under a window
    // manager, the program's windows inside their frames.
    std::vector<TopLevel> mappedWindowsOf(qint64 pid);
    MapState mapState(Window window);
    QString title(Window window);
    // Top-left corner on the screen and size.
    std::optional<QRect> geometry(Window window);
    // A WM_DELETE_WINDOW client message, as a window manager sends it when
    // the user presses the window's close button.
    void requestClose(Window window);
    // Minimises the window as a window manager does: WM_STATE becomes
    // Iconic, then the window is unmapped.
    void minimise(Window window);
    // Moves the window, as a user dragging it would.
    void move(Window window, QPoint to);
    // Pointer and keys of the user, through xdotool (its arguments); false
    // when it failed.
    bool input(const QStringList& xdotoolArguments);
    // One line for each top-level window, for failure messages.
    QString describe();
    // What the screen shows in `area` (the whole screen when null), as far
    // as it lies on the screen.
    QImage grab(QRect area = {});
    // Whether `area` shows more than one colour: a window that has drawn its
    // content, not just its background.
    bool drawn(QRect area);
    // Right-clicks the first docked tray icon and waits until the menu that
    // `pid` pops up for it is drawn, so keys go to it; false when none came.
    bool openTrayMenu(qint64 pid);

private:
    std::uint32_t atom(const char* name);
    std::optional<std::uint32_t> cardinalProperty(Window window, std::uint32_t property,
                                                  std::uint32_t type = 6 /* CARDINAL */);
    // A mapped window of `pid` at or inside `window` (a frame), if any.
    std::optional<TopLevel> windowOf(Window window, qint64 pid, int depth);
    void serveTray();

    static constexpr int kTraySize = 24;

    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
    QString m_error;
    xcb_connection_t* m_connection = nullptr;
    Window m_root = 0;
    Window m_trayOwner = 0;
    std::uint32_t m_trayOpcode = 0;
    std::vector<Window> m_docked;
    QTimer m_events;
};

}  // namespace quillon::test
