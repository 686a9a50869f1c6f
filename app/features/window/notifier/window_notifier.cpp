/*
 * Drives one window through `WindowControl`, reading its geometry from the preferences at start
 * and writing it back on request. `build` completes once `initWindowState` has shown the window,
 * minimised it or left it hidden. Hiding and a silent start share one rule, `trayHostPresent`: the
 * window stays hidden only where a tray icon can bring it back. `exit` comes last, since it
 * destroys the window.
 */
#include "features/window/notifier/window_notifier.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/utils/time_limit.hpp"
#include "features/system_tray/data/tray_component.hpp"

namespace quillon {
namespace {

QString pointText(QPointF p) { return preference::formatDecimalPair(p.x(), p.y()); }
QString sizeText(QSizeF s) { return preference::formatDecimalPair(s.width(), s.height()); }

}  // namespace

WindowNotifier::WindowNotifier(Container& c, WindowNotifierLinks links)
    : AsyncNotifier(c), m_links(std::move(links)) {}

QString WindowNotifier::describeState() const {
    const auto& s = state();
    if (s.isLoading()) return QStringLiteral("loading");
    if (s.hasError()) return QStringLiteral("error: ") + s.error().toString();
    return QStringLiteral("restored");
}

FallibleFlow<bool> WindowNotifier::build() {
    co_await initWindowState();
    co_return true;
}

Flow<> WindowNotifier::initWindowState() {
    WindowControl& window = *m_links.window;
    window.ensureInitialized();
    Container& c = container();
    const bool maximized = Preferences::windowMaximized().get(c).state();
    log().debug(QStringLiteral("window state. maximized: %1").arg(maximized ? "true" : "false"));
    const QSizeF size = Preferences::windowSize().get(c).state();
    log().debug(QStringLiteral("window state. size: ") + sizeText(size));
    const std::optional<QPointF> position = Preferences::windowPosition().get(c).state();
    // A position saved on a display that is now gone fails the check and is treated like no
    // position at all, so the window is centred instead of opening out of sight.
    const bool usable = position && checkWindowVisivility(*position, size);
    log().debug(QStringLiteral("window state. position: ") +
                (usable ? pointText(*position) : QStringLiteral("centered")));
    const bool silent = Preferences::silentStart().get(c).state();
    log().debug(QStringLiteral("window state. silent start: %1")
                    .arg(silent ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));

    // The second argument asks for centring, so it is the opposite of `usable`.
    window.prepare(size, !usable, WindowGeometry::minimumSize);
    if (usable) {
        window.setPosition(*position);
        log().debug(QStringLiteral("restoring window to position: ") + pointText(*position));
    } else {
        log().debug(QStringLiteral("no previous position found, centering window"));
    }
    // Comes after size and position, which describe the unmaximised window.
    if (maximized) {
        window.maximize();
        log().debug(QStringLiteral("restoring window to maximized state"));
    }
    if (silent && trayHostPresent()) {
        log().debug(QStringLiteral("silent start, remain hidden accessible via tray"));
    } else if (silent) {
        // Hidden with no tray host, the window could not be reached at all.
        window.minimize();
        log().debug(QStringLiteral("silent start without a tray host, window minimized"));
    } else {
        co_await show(false);
        log().debug(QStringLiteral("showing app window on start"));
    }
}

bool WindowNotifier::checkWindowVisivility(QPointF position, QSizeF size) const {
    return WindowGeometry::liesOnDisplays(position, size, m_links.window->displays());
}

Flow<> WindowNotifier::saveWindowState() {
    Container& c = container();
    WindowControl& window = *m_links.window;
    // The stored size and position stay untouched here: when a window saved at 800 by 600 is
    // maximised, they still hold 800 by 600 rather than the size of the screen.
    if (window.isMaximized()) {
        co_await Preferences::windowMaximized().get(c).update(true);
        co_return;
    }
    // Read before the first wait, so size and position belong to the same moment even if the
    // window moves while the writes run.
    const WindowBounds bounds = window.bounds();
    co_await Preferences::windowMaximized().get(c).update(false);
    co_await Preferences::windowSize().get(c).update(bounds.size);
    co_await Preferences::windowPosition().get(c).update(bounds.position);
}

Flow<> WindowNotifier::show(bool focus) {
    WindowControl& window = *m_links.window;
    window.show();
    if (focus) window.focus();
    // Undoes what `hide` set; without it a window hidden once would come back with no taskbar
    // entry.
    window.setSkipTaskbar(false);
    co_return;
}

Flow<> WindowNotifier::hide() {
    WindowControl& window = *m_links.window;
    if (!trayHostPresent()) {
        log().debug(QStringLiteral("no tray host, minimizing instead of hiding"));
        window.minimize();
        co_return;
    }
    window.hide();
    window.setSkipTaskbar(true);
    co_return;
}

Flow<> WindowNotifier::showOrHide() {
    if (m_links.window->isVisible())
        co_await hide();
    else
        co_await show(true);
}

Flow<> WindowNotifier::exit() {
    // Quit twice (the tray and the dialog) still ends the application once.
    if (m_exiting) co_return;
    // Set before the first wait, so a second call that arrives during the disconnect returns at
    // once. It is never reset.
    m_exiting = true;
    // Both may go with the holder while the disconnect runs.
    const auto window = m_links.window;
    const auto tray = m_links.tray;
    std::optional<Failure> error;
    bool ended = false;
    try {
        // False means the limit passed first. A timeout and a thrown failure both end up in
        // `error`, so neither keeps the application from closing.
        ended = co_await withinTimeLimit(m_links.abortConnection(), kExitDisconnectLimit,
                                         m_links.clock);
        if (!ended) error = PlainError{QStringLiteral("disconnect timed out")};
    } catch (...) {
        error = currentFailure().first;
    }
    // From the wait onwards no member is used, only the local copies and a logger fetched by name,
    // because this object may be gone by now.
    if (error)
        Logger::named(QStringLiteral("WindowNotifier"))
            .warning(QStringLiteral("error aborting connection on quit"), error);
    if (tray) tray->destroy();
    window->destroy();
}

bool WindowNotifier::trayHostPresent() const { return m_links.tray && m_links.tray->available(); }

WindowNotifier& windowNotifierProvider(Container& c) { return c.get<WindowNotifier>(); }

}  // namespace quillon
