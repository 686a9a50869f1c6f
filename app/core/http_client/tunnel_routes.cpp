/*
 * Holds one bool, which starts as down, and sets it only when the new value differs.
 */
#include "core/http_client/tunnel_routes.hpp"

namespace quillon {

TunnelRoutes::TunnelRoutes(Container& c) : Notifier(c, false) {}

void TunnelRoutes::setUp(bool up) {
    if (up != state()) setState(up);
}

QString TunnelRoutes::describeState() const {
    return state() ? QStringLiteral("up") : QStringLiteral("down");
}

}  // namespace quillon
