/*
 * Builds the two configurations the router can follow: the full route table with its gate
 * redirect, and a one-page placeholder without one. Child routes name their parent, and the branch
 * numbers in the table are the indexes that getNameOfBranch() and the router's branchLocations
 * use, so they must change together.
 */
#include "core/router/app_routes.hpp"

namespace quillon {

// Every index other than 0 gives "settings", -1 included.
QString getNameOfBranch(int index) {
    return index == 0 ? route::home : route::settings;
}

RouteConfigRef buildRouteConfig(const RouteGates& gates, std::shared_ptr<QString> pendingDeepLink) {
    std::vector<Route> routes{
        {.path = route_path::login, .name = route::login},
        {.path = route_path::authCallback, .name = route::authCallback},
        {.path = route_path::noSubscription, .name = route::noSubscription},
        {.path = route_path::home, .name = route::home, .branch = 0},
        {.path = route_path::settings, .name = route::settings, .branch = 1, .popTo = route::home},
        // Below "/settings": only ever reached by their names.
        {.path = "/general", .name = route::general, .parent = route::settings, .customTransition = true},
        {.path = "/about", .name = route::about, .parent = route::settings, .customTransition = true},
        {.path = route_path::intro, .name = route::intro},
    };
    // The gates are copied, so new gates need a new configuration. The pending link stays shared
    // and is dereferenced on each redirect, so the pointer must not be null.
    auto redirect = [gates, pending = std::move(pendingDeepLink)](const QUrl& location) {
        return gateRedirect(location, gates, *pending);
    };
    return std::make_shared<const RouteConfig>(std::move(routes), std::move(redirect), gates.mobile);
}

RouteConfigRef loadingConfig() {
    return std::make_shared<const RouteConfig>(std::vector<Route>{{.path = route_path::home}},
                                               RouteRedirect{}, std::nullopt);
}

}  // namespace quillon
