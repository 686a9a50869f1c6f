#include "bootstrap/desktop_components.hpp"

#include "features/auto_start/data/launch_at_login_channel_client.hpp"
#include "features/auto_start/notifier/auto_start_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/system_tray/data/qt_system_tray.hpp"
#include "features/system_tray/notifier/system_tray_notifier.hpp"
#include "features/window/data/qt_window_control.hpp"
#include "features/window/notifier/window_notifier.hpp"

#include <QGuiApplication>
#include <QPalette>

namespace quillon {
namespace {

// Qt 6.4 has no colour-scheme query; the desktop's palette tells it.
bool desktopIsDark() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace

void installDesktopComponents(Container& container, QWidget* window,
                              std::shared_ptr<platform::BinaryMessenger> hostMessenger) {
    auto control = std::make_shared<QtWindowControl>(window);
    auto tray = std::make_shared<QtSystemTray>();
    container.overrideWith<WindowNotifier>([control, tray](Container& c) {
        return std::make_unique<WindowNotifier>(
            c, WindowNotifierLinks{
                   .window = control,
                   .tray = tray,
                   .abortConnection = [&c] { return connectionNotifierProvider(c).abortConnection(); },
               });
    });
    container.overrideWith<SystemTrayNotifier>([control, tray](Container& c) {
        return std::make_unique<SystemTrayNotifier>(
            c, SystemTrayLinks{
                   .tray = tray,
                   .window = control,
                   .systemDark = desktopIsDark,
                   .showOrHide = [&c] { return windowNotifierProvider(c).showOrHide(); },
                   .exit = [&c] { return windowNotifierProvider(c).exit(); },
                   .toggleConnection =
                       [&c] { return connectionNotifierProvider(c).toggleConnection(); },
               });
    });
    container.overrideWith<AutoStartNotifier>([messenger = std::move(hostMessenger)](Container& c) {
        return std::make_unique<AutoStartNotifier>(
            c, std::make_shared<LaunchAtLoginChannelClient>(messenger));
    });
}

}  // namespace quillon
