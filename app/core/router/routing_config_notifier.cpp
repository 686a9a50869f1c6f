/*
 * Derives the route configuration from the width class, the sign-in, the subscription and the
 * intro flag. created watches the inputs and builds once; rebuild reads them all again through
 * currentGates and sets a new state only when a gate differs from the last build.
 */
#include "core/router/routing_config_notifier.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/is_mobile_breakpoint.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"

namespace quillon {

RoutingConfigNotifier::RoutingConfigNotifier(Container& c)
    : Notifier(c, RouteConfig({}, {}, std::nullopt)) {
    setState(loadingConfig());
}

void RoutingConfigNotifier::created() {
    // Watched in every build, the loading one included, so the sign-in
    // starts loading while the blank page shows.
    watch(isMobileBreakpointProvider(container()));
    watch<AuthNotifier>();
    watch(Preferences::introCompleted().get(container()));
    rebuild();
}

RouteGates RoutingConfigNotifier::currentGates() {
    RouteGates gates;
    gates.mobile = isMobileBreakpointProvider(container()).state();
    gates.auth = authRouteGate(container().get<AuthNotifier>().state());
    if (gates.auth == AuthRouteGate::signedIn) {
        auto& subscription = subscriptionNotifierProvider(container());
        // currentGates runs on every rebuild, so the flag keeps the watch from being added again.
        // Signed out, the gate stays at its default, present, and subscription changes make no
        // difference.
        if (!m_watchingSubscription) {
            m_watchingSubscription = true;
            watch(subscription);
        }
        gates.subscription = subscriptionRouteGate(subscription.state());
    }
    gates.introCompleted = Preferences::introCompleted().get(container()).state();
    return gates;
}

void RoutingConfigNotifier::rebuild() {
    const RouteGates gates = currentGates();
    // The first build must not be skipped: its gates may equal the default ones in m_gates.
    if (m_built && gates == m_gates) return;
    m_built = true;
    m_gates = gates;
    if (!gates.mobile) {
        setState(loadingConfig());
        return;
    }
    // Hands over the shared text, not its present value, so a link that arrives later needs no new
    // build.
    setState(buildRouteConfig(gates, container().get<PendingDeepLink>().text()));
}

RoutingConfigNotifier& routingConfigNotifierProvider(Container& c) {
    return c.get<RoutingConfigNotifier>();
}

QCoro::Task<bool> signInTakes(Container& c, QString callbackLocation) {
    return c.get<AuthNotifier>().takesCallback(QUrl(callbackLocation));
}

}  // namespace quillon
