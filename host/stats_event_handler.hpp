/*
 * Binds the generic value handler to the traffic counters, adding only the channel name, the
 * conversion and the registration.
 */
#pragma once

#include "bundle_properties.hpp"
#include "value_event_handler.hpp"
#include "vpn_manager.hpp"

namespace quillon {

// The traffic counters as {"uplink", "downlink", "uplink-total", "downlink-total"}.
class StatsEventHandler : public ValueEventHandler<VPNManagerTrafficStats> {
public:
    using ValueEventHandler::ValueEventHandler;

    static QString name(const BundleProperties& bundle) {
        return bundle.serviceIdentifier() + QStringLiteral("/stats");
    }
    // Needs no handler object, so registerWith can pass its address to the constructor as a plain
    // function.
    static QVariantMap event(const VPNManagerTrafficStats& stats);
    static void registerWith(platform::PluginRegistrar& registrar, const BundleProperties& bundle,
                             VPNManager& vpn);
};

}  // namespace quillon
