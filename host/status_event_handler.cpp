/*
 * Reduces the tunnel's status to one of four words and registers a handler that reports it.
 */
#include "status_event_handler.hpp"

namespace quillon {

QVariantMap StatusEventHandler::event(const platform::VpnStatus& status) {
    using platform::VpnStatus;
    // Any status without a case of its own below is reported as Stopped.
    QString word = QStringLiteral("Stopped");
    switch (status) {
        case VpnStatus::connecting:
        // A reasserting tunnel reads as Starting too, so listeners cannot tell it from a first
        // connect.
        case VpnStatus::reasserting:
            word = QStringLiteral("Starting");
            break;
        case VpnStatus::connected:
            word = QStringLiteral("Started");
            break;
        case VpnStatus::disconnecting:
            word = QStringLiteral("Stopping");
            break;
        default:
            break;
    }
    return {{QStringLiteral("status"), word}};
}

void StatusEventHandler::registerWith(platform::PluginRegistrar& registrar,
                                      const BundleProperties& bundle, VPNManager& vpn) {
    registerHandler(registrar, name(bundle),
                    std::make_shared<StatusEventHandler>(vpn.state(), &event));
}

}  // namespace quillon
