/*
 * Reduces the sign-in and subscription states to the few values that routing needs, and turns
 * them, a location and a waiting deep link into a redirect or none. gateRedirect asks its gates in
 * a fixed order and the first that applies decides; a waiting link goes through deepLinkLocation
 * before them. Nothing is stored here: the one thing changed is the caller's pending link text.
 */
#include "core/router/route_gates.hpp"

#include "core/router/app_routes.hpp"
#include "core/router/route_config.hpp"
#include "features/auth/model/auth_state.hpp"
#include "features/auth/model/subscription_state.hpp"

#include <QHash>
#include <QUrlQuery>

namespace quillon {

namespace paths = route_path;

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
    // A query of a=1&b=2&a=3 ends as ?a=3&b=2. Encoding again keeps a decoded & or = inside a
    // value from splitting it.
    QString location = paths::authCallback;
    for (qsizetype i = 0; i < keys.size(); ++i)
        location += (i ? QLatin1Char('&') : QLatin1Char('?')) +
                    QString::fromLatin1(QUrl::toPercentEncoding(keys[i])) + QLatin1Char('=') +
                    QString::fromLatin1(QUrl::toPercentEncoding(values[keys[i]]));
    return location;
}

std::optional<QString> gateRedirect(const QUrl& location, const RouteGates& gates,
                                    QString& pendingDeepLink) {
    if (!pendingDeepLink.isEmpty()) {
        // Emptied before it is parsed, so one link redirects at most once; a link that is no
        // callback falls through to the gates.
        const QString link = std::exchange(pendingDeepLink, QString());
        if (auto target = deepLinkLocation(link)) return target;
    }
    const QString path = locationPath(location.toString());
    // Ahead of the intro and sign-in gates, which would send a signed-out user away from the
    // callback.
    if (path == paths::authCallback) return std::nullopt;
    if (!gates.introCompleted) return path == paths::intro ? std::nullopt : std::optional(paths::intro);
    // While the sign-in still loads this gives login too; once signed in, the login check below
    // leads on to home.
    if (path == paths::intro)
        return gates.auth == AuthRouteGate::signedIn ? paths::home : paths::login;
    switch (gates.auth) {
    case AuthRouteGate::signedOut:
        return path.startsWith(paths::login) ? std::nullopt : std::optional(paths::login);
    case AuthRouteGate::loading:
        return std::nullopt;
    case AuthRouteGate::signedIn:
        break;
    }
    if (path.startsWith(paths::login)) return paths::home;
    if (gates.subscription == SubscriptionRouteGate::missing)
        return path == paths::noSubscription ? std::nullopt
                                             : std::optional(paths::noSubscription);
    if (path == paths::noSubscription) return paths::home;
    return std::nullopt;
}

}  // namespace quillon
