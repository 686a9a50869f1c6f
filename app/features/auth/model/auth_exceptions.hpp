#pragma once

#include <QString>

#include <optional>

namespace quillon {

// Refusals of the pre-connect check, and the failed token refresh. Thrown
// inside FailureException; each prints its message or a fixed text.

// The service no longer accepts the sign-in.
struct VpnAuthExpiredException {
    std::optional<QString> message;
    QString toString() const { return message.value_or(QStringLiteral("VPN auth expired")); }
    bool operator==(const VpnAuthExpiredException&) const = default;
};

// The subscription's devices are all in use.
struct VpnDeviceLimitExceededException {
    std::optional<QString> message;
    QString toString() const { return message.value_or(QStringLiteral("Device limit exceeded")); }
    bool operator==(const VpnDeviceLimitExceededException&) const = default;
};

// Any other refusal or failure of the check.
struct VpnPreflightException {
    QString message;
    QString toString() const { return message; }
    bool operator==(const VpnPreflightException&) const = default;
};

struct AuthRefreshException {
    QString message;
    QString toString() const { return message; }
    bool operator==(const AuthRefreshException&) const = default;
};

}  // namespace quillon
