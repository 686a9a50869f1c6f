/*
 * Binds the generic value handler to the tunnel status, adding only the channel name, the
 * conversion and the registration.
 */
#pragma once

#include "bundle_properties.hpp"
#include "value_event_handler.hpp"
#include "vpn_manager.hpp"

namespace quillon {

// The tunnel status as {"status": "Stopped" | "Starting" | "Started" | "Stopping"}.
class StatusEventHandler : public ValueEventHandler<platform::VpnStatus> {
public:
    using ValueEventHandler::ValueEventHandler;

    static QString name(const BundleProperties& bundle) {
        return bundle.serviceIdentifier() + QStringLiteral("/service.status");
    }
    // Static, so that registerWith can hand it over by address; the status passed in is all it
    // depends on.
    static QVariantMap event(const platform::VpnStatus& status);
    static void registerWith(platform::PluginRegistrar& registrar, const BundleProperties& bundle,
                             VPNManager& vpn);
};

}  // namespace quillon
