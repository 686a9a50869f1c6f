#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quillon {

class AuthState;
class SubscriptionState;

// The sign-in as the routes see it.
enum class AuthRouteGate { signedIn, signedOut, loading };
// The subscription as the routes see it: only a missing one matters.
enum class SubscriptionRouteGate { missing, present };

AuthRouteGate authRouteGate(const AuthState& state);
SubscriptionRouteGate subscriptionRouteGate(const SubscriptionState& state);

// The four inputs of a route configuration.
struct RouteGates {
    std::optional<bool> mobile;
    AuthRouteGate auth = AuthRouteGate::loading;
    SubscriptionRouteGate subscription = SubscriptionRouteGate::present;
    bool introCompleted = false;
    bool operator==(const RouteGates&) const = default;
};

// "/auth/callback" with the link's query parameters when the link is a
// sign-in callback of our scheme; none otherwise.
std::optional<QString> deepLinkLocation(const QString& link);

// The redirect of the full configuration for one location: the pending deep
// link first (taken, whatever it holds), then the intro, sign-in and
// subscription gates. None means the location stays.
std::optional<QString> gateRedirect(const QUrl& location, const RouteGates& gates,
                                    QString& pendingDeepLink);

}  // namespace quillon
