#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quillon::platform {

// The tunnel status as the VPN framework numbers it.
enum class VpnStatus : int {
    invalid = 0,
    disconnected = 1,
    connecting = 2,
    connected = 3,
    reasserting = 4,
    disconnecting = 5
};

// An error of the VPN framework.
struct TunnelError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;
};

// The connection of a saved tunnel entry.
class TunnelConnection {
public:
    virtual ~TunnelConnection() = default;

    virtual VpnStatus status() const = 0;
    // Asks the system to start the tunnel with these options; a refused
    // request gives its error at once. Status changes follow as notifications.
    virtual std::optional<TunnelError> startTunnel(const QVariantMap& options) = 0;
    virtual void stopTunnel() = 0;

    // Whether this is a tunnel-provider session, which takes provider messages.
    virtual bool isTunnelProviderSession() const = 0;
    // Sends a message to the running tunnel provider; the reply (nothing when
    // the provider gives no data) arrives once on a framework thread. An
    // error means the message was not sent.
    virtual std::optional<TunnelError> sendProviderMessage(
        const QByteArray& message,
        std::function<void(std::optional<QByteArray> reply)> onReply) = 0;
};

}  // namespace quillon::platform
