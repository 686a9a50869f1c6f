/*
 * Turns JSON answers of the account service into plain records without rejecting an unexpected
 * shape. Each fromJson passes its input through lenient::object and reads fields with the lenient
 * helpers, which share find for absent values and textOf for conversion. A field that cannot be
 * read becomes none, except that the access and refresh tokens become empty text and autoRenew
 * becomes false. Callers therefore have to check the values they rely on.
 */
#include "features/auth/model/auth_api_models.hpp"

#include "core/model/field_text.hpp"

#include <array>

namespace quillon {

namespace lenient {

namespace {
// Folds three cases into a null pointer: not an object, no such key, and a JSON null. Otherwise
// the pointer leads into the caller's document and is valid only while that document lives
// unchanged.
const nlohmann::ordered_json* find(const nlohmann::ordered_json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// A string is taken without its JSON quotes; anything else is serialized, so 12 gives "12" and
// true gives "true".
QString textOf(const nlohmann::ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}
}  // namespace

const nlohmann::ordered_json& object(const nlohmann::ordered_json& body) {
    // Static because a reference to it is returned and has to outlive the call.
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    return body.is_object() ? body : empty;
}

std::optional<QString> text(const nlohmann::ordered_json& object, const char* key) {
    const auto* value = find(object, key);
    if (!value) return std::nullopt;
    return textOf(*value);
}

std::optional<qint64> integer(const nlohmann::ordered_json& object, const char* key) {
    const auto* value = find(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<qint64>();
    bool ok = false;
    // The whole text must be a decimal integer: the string "7" gives 7, while 7.5, true and "7
    // days" give none.
    const qint64 parsed = textOf(*value).toLongLong(&ok, 10);
    return ok ? std::optional(parsed) : std::nullopt;
}

std::optional<DateTime> date(const nlohmann::ordered_json& object, const char* key) {
    const auto value = text(object, key);
    if (!value || value->isEmpty()) return std::nullopt;
    return DateTime::tryParse(*value);
}

}  // namespace lenient

AuthTokensResponse AuthTokensResponse::fromJson(const nlohmann::ordered_json& body) {
    const auto& o = lenient::object(body);
    auto email = lenient::text(o, "email");
    // A top-level email wins even when it is empty text; the nested one is consulted only when the
    // first is missing or null. A "user" that is not an object simply gives none.
    if (!email) {
        const auto user = o.find("user");
        if (user != o.end()) email = lenient::text(*user, "email");
    }
    // A missing token and an empty one look the same from here on.
    return {lenient::text(o, "access").value_or(QString()),
            lenient::text(o, "refresh").value_or(QString()), std::move(email)};
}

QString AuthTokensResponse::toString() const {
    return recordText("AuthTokensResponse", {{"email", fieldText(email)}});
}

AuthMeResponse AuthMeResponse::fromJson(const nlohmann::ordered_json& body) {
    return {lenient::text(lenient::object(body), "email")};
}

SubscriptionSummary SubscriptionSummary::fromJson(const nlohmann::ordered_json& object) {
    const auto& o = lenient::object(object);
    const auto autoRenew = o.find("auto_renew");
    // Only a JSON true sets autoRenew; the text "true" or the number 1 leaves it false. The type
    // test has to come before get<bool>, which throws on another type.
    return {lenient::text(o, "id"),
            lenient::text(o, "status"),
            lenient::text(o, "plan_code"),
            lenient::date(o, "started_at"),
            lenient::date(o, "expires_at"),
            autoRenew != o.end() && autoRenew->is_boolean() && autoRenew->get<bool>(),
            lenient::integer(o, "days_left")};
}

bool SubscriptionSummary::isActive(const DateTime& now) const {
    // The status alone is enough, even with an expiry in the past. With any other status the
    // expiry decides: one later than now still counts as active, one equal to now does not, and a
    // missing one gives false.
    if (status == QLatin1String("active")) return true;
    return expiresAt && *expiresAt > now;
}

QString SubscriptionSummary::toString() const {
    return recordText("SubscriptionSummary", {{"id", fieldText(id)},
                                              {"status", fieldText(status)},
                                              {"planCode", fieldText(planCode)},
                                              {"startedAt", fieldText(startedAt)},
                                              {"expiresAt", fieldText(expiresAt)},
                                              {"autoRenew", fieldText(autoRenew)},
                                              {"daysLeft", fieldText(daysLeft)}});
}

VpnStatsResponse VpnStatsResponse::fromJson(const nlohmann::ordered_json& body) {
    const auto& o = lenient::object(body);
    std::optional<QString> token;
    // The first key with a value wins, even an empty one.
    for (const char* key : std::array{"subscription_token", "token", "sub_token", "vpn_token"}) {
        token = lenient::text(o, key);
        if (token) break;
    }
    return {lenient::integer(o, "active_connections"), lenient::integer(o, "active_devices"),
            lenient::integer(o, "device_count"), lenient::integer(o, "known_devices"),
            std::move(token)};
}

std::optional<QUrl> VpnStatsResponse::importUrl(const ServiceEndpoints& endpoints) const {
    // An empty token stops here: with "subscription_token" empty and "token" filled, fromJson
    // keeps the empty one and no address results.
    if (!subscriptionToken || subscriptionToken->isEmpty()) return std::nullopt;
    return subscriptionUrlFromToken(*subscriptionToken, endpoints);
}

QUrl subscriptionUrlFromToken(const QString& token, const ServiceEndpoints& endpoints) {
    return endpoints.subscriptionUrl(token);
}

// The last field tells only that a token was present, so it is true for an empty token too,
// although importUrl then gives none.
QString VpnStatsResponse::toString() const {
    return recordText("VpnStatsResponse",
                      {{"activeConnections", fieldText(activeConnections)},
                       {"activeDevices", fieldText(activeDevices)},
                       {"deviceCount", fieldText(deviceCount)},
                       {"knownDevices", fieldText(knownDevices)},
                       {"hasSubscriptionToken", fieldText(subscriptionToken.has_value())}});
}

}  // namespace quillon
