#pragma once

#include "features/auth/data/service_endpoints.hpp"

#include "core/model/date_time.hpp"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillon {

// Records read leniently from the account service's answers: a value is
// taken by its text form, a missing or null body counts as an empty object,
// and a value of the wrong kind gives none rather than an error.

// The answer of the token refresh.
struct AuthTokensResponse {
    QString access;
    QString refresh;
    std::optional<QString> email;

    static AuthTokensResponse fromJson(const nlohmann::ordered_json& body);
    // Shows no token.
    QString toString() const;
};

// The answer of /auth/me/.
struct AuthMeResponse {
    std::optional<QString> email;
    static AuthMeResponse fromJson(const nlohmann::ordered_json& body);
};

// The object under "subscription" of /subscriptions/me/.
struct SubscriptionSummary {
    std::optional<QString> id;
    std::optional<QString> status;
    std::optional<QString> planCode;
    std::optional<DateTime> startedAt;
    std::optional<DateTime> expiresAt;
    bool autoRenew = false;
    std::optional<qint64> daysLeft;

    static SubscriptionSummary fromJson(const nlohmann::ordered_json& object);
    // "active" exactly, or an expiry after `now`.
    bool isActive(const DateTime& now = DateTime::now()) const;
    QString toString() const;
    bool operator==(const SubscriptionSummary&) const = default;
};

// The answer of /vpn/stats/: the devices of the subscription and the token
// of its managed configuration.
struct VpnStatsResponse {
    std::optional<qint64> activeConnections;
    std::optional<qint64> activeDevices;
    std::optional<qint64> deviceCount;  // the device limit
    std::optional<qint64> knownDevices;
    std::optional<QString> subscriptionToken;

    static VpnStatsResponse fromJson(const nlohmann::ordered_json& body);
    // The managed configuration's address when there is a non-empty token.
    std::optional<QUrl> importUrl(const ServiceEndpoints& endpoints) const;
    // Shows whether a token came, never the token.
    QString toString() const;
    bool operator==(const VpnStatsResponse&) const = default;
};

// The managed configuration's address for a subscription token.
QUrl subscriptionUrlFromToken(const QString& token, const ServiceEndpoints& endpoints);

namespace lenient {
// The value's text form; none for a missing value or null.
std::optional<QString> text(const nlohmann::ordered_json& object, const char* key);
// An integer as is, anything else by its text form in decimal; none when
// missing or unreadable.
std::optional<qint64> integer(const nlohmann::ordered_json& object, const char* key);
// The text form as an ISO-8601 date-time; none when empty or unreadable.
std::optional<DateTime> date(const nlohmann::ordered_json& object, const char* key);
// The object itself, or an empty object for anything else.
const nlohmann::ordered_json& object(const nlohmann::ordered_json& body);
}  // namespace lenient

}  // namespace quillon
