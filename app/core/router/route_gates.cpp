#include "core/router/route_gates.hpp"

#include "core/router/route_config.hpp"
#include "features/auth/model/auth_state.hpp"
#include "features/auth/model/subscription_state.hpp"

#include <QHash>
#include <QUrlQuery>

namespace quillon {
namespace {
const QString kCallback = QStringLiteral("/auth/callback");
const QString kIntro = QStringLiteral("/intro");
const QString kLogin = QStringLiteral("/login");
const QString kHome = QStringLiteral("/home");
const QString kNoSubscription = QStringLiteral("/no-subscription");
}  // namespace

AuthRouteGate authRouteGate(const AuthState& state) {
    if (state.is<AuthSignedIn>()) return AuthRouteGate::signedIn;
    if (state.is<AuthSignedOut>()) return AuthRouteGate::signedOut;
    return AuthRouteGate::loading;
}

SubscriptionRouteGate subscriptionRouteGate(const SubscriptionState& state) {
    return state.is<SubscriptionMissing>() ? SubscriptionRouteGate::missing
                                           : SubscriptionRouteGate::present;
}

std::optional<QString> deepLinkLocation(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("quillon")) return std::nullopt;
    const bool auth = url.host() == QLatin1String("auth") ||
                      (url.host().isEmpty() && url.path() == QLatin1String("auth"));
    if (!auth) return std::nullopt;
    // Decoded and encoded again; a repeated parameter keeps its last value,
    // in the place of its first.
    QStringList keys;
    QHash<QString, QString> values;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (!values.contains(key)) keys << key;
        values.insert(key, value);
    }
    QString location = kCallback;
    for (qsizetype i = 0; i < keys.size(); ++i)
        location += (i ? QLatin1Char('&') : QLatin1Char('?')) +
                    QString::fromLatin1(QUrl::toPercentEncoding(keys[i])) + QLatin1Char('=') +
                    QString::fromLatin1(QUrl::toPercentEncoding(values[keys[i]]));
    return location;
}

std::optional<QString> gateRedirect(const QUrl& location, const RouteGates& gates,
                                    QString& pendingDeepLink) {
    if (!pendingDeepLink.isEmpty()) {
        const QString link = std::exchange(pendingDeepLink, QString());
        if (auto target = deepLinkLocation(link)) return target;
    }
    const QString path = locationPath(location.toString());
    if (path == kCallback) return std::nullopt;
    if (!gates.introCompleted) return path == kIntro ? std::nullopt : std::optional(kIntro);
    if (path == kIntro) return gates.auth == AuthRouteGate::signedIn ? kHome : kLogin;
    switch (gates.auth) {
    case AuthRouteGate::signedOut:
        return path.startsWith(kLogin) ? std::nullopt : std::optional(kLogin);
    case AuthRouteGate::loading:
        return std::nullopt;
    case AuthRouteGate::signedIn:
        break;
    }
    if (path.startsWith(kLogin)) return kHome;
    if (gates.subscription == SubscriptionRouteGate::missing)
        return path == kNoSubscription ? std::nullopt : std::optional(kNoSubscription);
    if (path == kNoSubscription) return kHome;
    return std::nullopt;
}

}  // namespace quillon
