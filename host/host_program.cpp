/*
 * Builds the host's objects in order of dependence and starts them by showing the window first and
 * running the delegate's launch step from the event loop.
 */
#include "host_program.hpp"

#include <QTimer>

namespace quillon {

// Members are initialised in the order the class declares them: m_vpn uses m_installer and
// m_bundle, so both must stay declared before it.
HostProgram::HostProgram(HostPlatform platform, BundleProperties bundle, HostSettings settings)
    : m_bundle(std::move(bundle)),
      m_installer(platform.extensions),
      m_vpn(platform.network, m_installer, m_bundle.baseBundleIdentifier(), settings.statsInterval),
      m_delegate(settings.bundlePath, platform.notifications, std::move(settings.terminate)) {
    m_window = std::make_unique<MainWindow>(HostServices{m_bundle, m_vpn, m_installer,
                                                         std::move(settings.directories),
                                                         std::move(settings.appEntry),
                                                         std::move(settings.deepLinks)});
}

void HostProgram::launch() {
    m_window->show();
    // The window is the timer's context, so the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, m_window.get(), [this] { m_delegate.applicationDidFinishLaunching(); });
}

}  // namespace quillon
