#pragma once

#include "bundle_properties.hpp"
#include "host_log.hpp"

#include "ui_engine/plugin_registry.hpp"

namespace quillon {

class SystemExtensionInstaller;
class VPNManager;

// The control channel: the library asks whether the system extension is
// enabled and has the tunnel set up, started, stopped and reset; the host
// tells it when the extension waits for the user's approval.
class MethodHandler : public platform::MethodCallDelegate {
public:
    MethodHandler(VPNManager& vpn, SystemExtensionInstaller& installer, QString extensionIdentifier)
        : m_vpn(vpn),
          m_installer(installer),
          m_extensionIdentifier(std::move(extensionIdentifier)) {}

    static QString name(const BundleProperties& bundle) {
        return bundle.serviceIdentifier() + QStringLiteral("/method");
    }
    // Also routes the installer's approval notices to the new channel.
    static void registerWith(platform::PluginRegistrar& registrar, const BundleProperties& bundle,
                             VPNManager& vpn, SystemExtensionInstaller& installer);

    void handleMethodCall(const platform::MethodCall& call, platform::MethodResult result) override;

private:
    VPNManager& m_vpn;
    SystemExtensionInstaller& m_installer;
    QString m_extensionIdentifier;
    HostLog m_log{QStringLiteral("MethodHandler")};
};

}  // namespace quillon
