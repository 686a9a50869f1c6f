#pragma once

#include "network_extension/tunnel_connection.hpp"

#include <memory>

namespace quillon::platform {

// The protocol of a saved entry; only tunnel-provider protocols carry a
// provider bundle identifier and a provider configuration.
struct ProtocolConfiguration {
    enum class Kind { tunnelProvider, other };
    Kind kind = Kind::tunnelProvider;
    QString providerBundleIdentifier;
    QVariantMap providerConfiguration;
    QString serverAddress;
};

// Called once on a framework thread; an error when the operation failed.
using TunnelCompletion = std::function<void(std::optional<TunnelError> error)>;

// One tunnel entry of the system VPN preferences, as this process holds it:
// changes stay local until saved; loading takes the saved values again.
class TunnelEntry {
public:
    virtual ~TunnelEntry() = default;

    virtual QString localizedDescription() const = 0;
    virtual void setLocalizedDescription(const QString& description) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual std::optional<ProtocolConfiguration> protocolConfiguration() const = 0;
    virtual void setProtocolConfiguration(std::optional<ProtocolConfiguration> protocol) = 0;
    virtual std::shared_ptr<TunnelConnection> connection() const = 0;

    virtual void saveToPreferences(TunnelCompletion done) = 0;
    virtual void loadFromPreferences(TunnelCompletion done) = 0;
    virtual void removeFromPreferences(TunnelCompletion done) = 0;
};

}  // namespace quillon::platform
