#include "core/router/router_notifier.hpp"

#include "core/router/app_routes.hpp"
#include "core/router/routing_config_notifier.hpp"

namespace quillon {

RouterNotifier::~RouterNotifier() {
    // The router goes first: nothing it shows may outlive its configuration.
    m_router.reset();
    m_refresh.reset();
}

void RouterNotifier::created() {
    auto& configs = listen<RoutingConfigNotifier>([this](RoutingConfigNotifier& n) {
        m_config = n.stateRef();
        m_router->setConfig(m_config);
    });
    m_config = configs.stateRef();
    m_refresh = std::make_unique<RefreshListenable>(container(), container().get<PendingDeepLink>().text());
    m_router = std::make_unique<AppRouter>(m_config, route_path::home);
    connect(m_refresh.get(), &RefreshListenable::notified, m_router.get(), &AppRouter::refresh);
    // What the router shows is this holder's news: views watch the holder.
    connect(m_router.get(), &AppRouter::changed, this, &Holder::changed);
}

RouterNotifier& routerNotifierProvider(Container& c) { return c.get<RouterNotifier>(); }

}  // namespace quillon
