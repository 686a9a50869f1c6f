#pragma once

#include "bundle_properties.hpp"
#include "value_event_handler.hpp"
#include "vpn_manager.hpp"

namespace quillon {

// The last alert as {"status": "Stopped"} with "alert" and "message" when set.
class AlertsEventHandler : public ValueEventHandler<VPNManagerAlert> {
public:
    using ValueEventHandler::ValueEventHandler;

    static QString name(const BundleProperties& bundle) {
        return bundle.serviceIdentifier() + QStringLiteral("/service.alerts");
    }
    static QVariantMap event(const VPNManagerAlert& alert);
    static void registerWith(platform::PluginRegistrar& registrar, const BundleProperties& bundle,
                             VPNManager& vpn);
};

}  // namespace quillon
