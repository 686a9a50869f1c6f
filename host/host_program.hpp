#pragma once

#include "app_delegate.hpp"
#include "bundle_properties.hpp"
#include "main_window.hpp"
#include "system_extension_installer.hpp"
#include "vpn_manager.hpp"

#include "network_extension/network_extension.hpp"
#include "system_extensions/system_extension_manager.hpp"
#include "user_notifications/notification_center.hpp"

#include <chrono>
#include <memory>

namespace quillon {

// The platform services the host runs on, picked by whoever builds it.
struct HostPlatform {
    platform::NetworkExtension& network;
    platform::SystemExtensionManager& extensions;
    platform::NotificationCenter& notifications;
};

struct HostSettings {
    QString bundlePath;
    UserDirectories directories;
    platform::AppEntry appEntry;
    std::chrono::milliseconds statsInterval = std::chrono::seconds(1);
    std::function<void()> terminate;
    std::shared_ptr<platform::DeepLinksPlugin> deepLinks = nullptr;
};

// The host's objects wired together: the installer, the tunnel manager, the
// application delegate and the main window, whose construction registers
// every channel.
class HostProgram {
public:
    HostProgram(HostPlatform platform, BundleProperties bundle, HostSettings settings);

    // Shows the window; launching finishes in the next turn of the loop.
    void launch();

    const BundleProperties& bundle() const { return m_bundle; }
    SystemExtensionInstaller& installer() { return m_installer; }
    VPNManager& vpn() { return m_vpn; }
    AppDelegate& delegate() { return m_delegate; }
    MainWindow& window() { return *m_window; }

private:
    BundleProperties m_bundle;
    SystemExtensionInstaller m_installer;
    VPNManager m_vpn;
    AppDelegate m_delegate;
    std::unique_ptr<MainWindow> m_window;
};

}  // namespace quillon
