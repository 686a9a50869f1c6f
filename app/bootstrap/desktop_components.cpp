#include "bootstrap/desktop_components.hpp"

#include "core/theme/system_appearance.hpp"
#include "features/auto_start/data/launch_at_login_channel_client.hpp"
#include "features/auto_start/notifier/auto_start_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/system_tray/data/tray_component.hpp"
#include "features/system_tray/notifier/system_tray_notifier.hpp"
#include "features/window/data/qt_window_control.hpp"
#include "features/window/notifier/window_notifier.hpp"

namespace quillon {

void installDesktopComponents(Container& container, DesktopServices services) {
    auto control = std::make_shared<QtWindowControl>(services.window);
    auto tray = std::move(services.tray);
    container.overrideWith<WindowNotifier>([control, tray](Container& c) {
        return std::make_unique<WindowNotifier>(
            c, WindowNotifierLinks{
                   .window = control,
                   .tray = tray,
                   .abortConnection = [&c] { return connectionNotifierProvider(c).abortConnection(); },
               });
    });
    // The application's palette follows its own theme: only the desktop
    // knows what the panel behind the icon looks like.
    auto appearance = std::move(services.appearance);
    container.overrideWith<SystemTrayNotifier>([control, tray, appearance](Container& c) {
        auto notifier = std::make_unique<SystemTrayNotifier>(
            c, SystemTrayLinks{
                   .tray = tray,
                   .window = control,
                   .systemDark = [appearance] { return appearance && appearance->prefersDark(); },
                   .showOrHide = [&c] { return windowNotifierProvider(c).showOrHide(); },
                   .exit = [&c] { return windowNotifierProvider(c).exit(); },
                   .toggleConnection =
                       [&c] { return connectionNotifierProvider(c).toggleConnection(); },
               });
        // Otherwise the icon follows the desktop at the tray's next refresh;
        // a desktop that answers after the first one would leave the icon
        // for a light panel until then.
        if (appearance)
            QObject::connect(appearance.get(), &SystemAppearance::appearanceKnown, notifier.get(),
                             [n = notifier.get()] { n->refresh(); });
        return notifier;
    });
    container.overrideWith<AutoStartNotifier>([messenger = std::move(services.hostMessenger)](
                                                  Container& c) {
        return std::make_unique<AutoStartNotifier>(
            c, std::make_shared<LaunchAtLoginChannelClient>(messenger));
    });
}

}  // namespace quillon
