#include "core/router/app_routes.hpp"

namespace quillon {

QString getNameOfBranch(int index) {
    return index == 0 ? route::home : route::settings;
}

RouteConfigRef buildRouteConfig(const RouteGates& gates, std::shared_ptr<QString> pendingDeepLink) {
    std::vector<Route> routes{
        {.path = "/login", .name = route::login},
        {.path = "/auth/callback", .name = route::authCallback},
        {.path = "/no-subscription", .name = route::noSubscription},
        {.path = "/home", .name = route::home, .branch = 0},
        {.path = "/settings", .name = route::settings, .branch = 1, .popTo = route::home},
        {.path = "/general", .name = route::general, .parent = route::settings, .customTransition = true},
        {.path = "/about", .name = route::about, .parent = route::settings, .customTransition = true},
        {.path = "/intro", .name = route::intro},
    };
    auto redirect = [gates, pending = std::move(pendingDeepLink)](const QUrl& location) {
        return gateRedirect(location, gates, *pending);
    };
    return std::make_shared<const RouteConfig>(std::move(routes), std::move(redirect), gates.mobile);
}

RouteConfigRef loadingConfig() {
    return std::make_shared<const RouteConfig>(std::vector<Route>{{.path = "/home"}}, RouteRedirect{},
                                               std::nullopt);
}

}  // namespace quillon
