/*
 * Maps a VPN alert to the event map sent to listeners, and registers a handler that applies this
 * mapping to vpn.alert().
 */
#include "alerts_event_handler.hpp"

namespace quillon {

QVariantMap AlertsEventHandler::event(const VPNManagerAlert& alert) {
    QVariantMap e{{QStringLiteral("status"), QStringLiteral("Stopped")}};
    // An unset field leaves its key out instead of adding a null value.
    if (alert.alert) e.insert(QStringLiteral("alert"), alertTypeName(*alert.alert));
    if (alert.message) e.insert(QStringLiteral("message"), *alert.message);
    return e;
}

void AlertsEventHandler::registerWith(platform::PluginRegistrar& registrar,
                                      const BundleProperties& bundle, VPNManager& vpn) {
    registerHandler(registrar, name(bundle),
                    std::make_shared<AlertsEventHandler>(vpn.alert(), &event));
}

}  // namespace quillon
