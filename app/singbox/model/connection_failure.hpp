#pragma once

#include "core/model/closed_family.hpp"
#include "core/model/failure.hpp"
#include "singbox/model/config_option_failure.hpp"

#include <optional>

namespace quillon {

struct UnexpectedConnectionFailure {
    std::optional<Failure> error;
    std::optional<QString> stackTrace;
    bool operator==(const UnexpectedConnectionFailure&) const = default;
};

struct MissingVpnPermission {
    std::optional<QString> message;
    bool operator==(const MissingVpnPermission&) const = default;
};

struct MissingNotificationPermission {
    std::optional<QString> message;
    bool operator==(const MissingNotificationPermission&) const = default;
};

struct InvalidConfigOption {
    std::optional<QString> message;
    ConfigOptionFailure configOptionFailure;
    // The message is only a note; the wrapped failure decides.
    bool operator==(const InvalidConfigOption& o) const {
        return configOptionFailure == o.configOptionFailure;
    }
};

struct InvalidConfig {
    std::optional<QString> message;
    bool operator==(const InvalidConfig&) const = default;
};

// The pre-connect check refused or failed; the message may carry a reason
// prefix ("auth_session_expired:", "device_limit_exceeded:",
// "vpn_preflight_failed:").
struct BackgroundCoreNotAvailable {
    QString message;
    bool operator==(const BackgroundCoreNotAvailable&) const = default;
};

// The profile uses WARP and the user has not agreed to its licence.
struct MissingWarpLicense {
    bool operator==(const MissingWarpLicense&) const = default;
};

// Why a connection attempt failed.
class ConnectionFailure
    : public ClosedFamily<UnexpectedConnectionFailure, MissingVpnPermission,
                          MissingNotificationPermission, InvalidConfigOption, InvalidConfig,
                          BackgroundCoreNotAvailable, MissingWarpLicense> {
public:
    using ClosedFamily::ClosedFamily;

    // The unexpected member from an error and its stack trace; an empty trace is none.
    static ConnectionFailure unexpected(Failure error, const QString& stackTrace = {});

    QString toString() const;
    FailurePresentation present(const Translations& t) const;
    FailureMarker marker() const;
    std::optional<Failure> wrappedError() const;

    bool operator==(const ConnectionFailure&) const = default;
    // Over the fields == compares: the note of InvalidConfigOption is left out.
    std::size_t hash() const;
};

}  // namespace quillon

template <>
struct std::hash<quillon::ConnectionFailure> {
    std::size_t operator()(const quillon::ConnectionFailure& f) const noexcept { return f.hash(); }
};
