/*
 * Turns the traffic counters into the map sent on the stats channel and registers a handler that
 * does so.
 */
#include "stats_event_handler.hpp"

namespace quillon {

QVariantMap StatsEventHandler::event(const VPNManagerTrafficStats& stats) {
    return {{QStringLiteral("uplink"), stats.uplink},
            {QStringLiteral("downlink"), stats.downlink},
            {QStringLiteral("uplink-total"), stats.uplinkTotal},
            {QStringLiteral("downlink-total"), stats.downlinkTotal}};
}

void StatsEventHandler::registerWith(platform::PluginRegistrar& registrar,
                                     const BundleProperties& bundle, VPNManager& vpn) {
    // The handler is given its source, the manager's stats, together with the conversion to apply
    // to them.
    registerHandler(registrar, name(bundle),
                    std::make_shared<StatsEventHandler>(vpn.stats(), &event));
}

}  // namespace quillon
