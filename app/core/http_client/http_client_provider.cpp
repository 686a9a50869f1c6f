/*
 * Owns the client and ties its kept connections to the tunnel's routes.
 */
#include "core/http_client/http_client_provider.hpp"

#include "core/http_client/tunnel_routes.hpp"

namespace quillon {

HttpClientProvider::HttpClientProvider(Container& container, QString userAgent,
                                       HttpClientOptions options)
    : Holder(container),
      m_client(std::make_unique<AppHttpClient>(std::move(userAgent), std::move(options))) {}

void HttpClientProvider::created() {
    // A kept connection may still follow the old route. Dropping ends the idle ones; requests
    // under way finish on theirs.
    listen<TunnelRoutes>([this](TunnelRoutes&) { m_client->dropConnections(); });
}

QString HttpClientProvider::describeState() const {
    return QStringLiteral("AppHttpClient(proxyPort: %1)").arg(m_client->proxyPort());
}

}  // namespace quillon
