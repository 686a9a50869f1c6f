#pragma once

#include "core/router/app_router.hpp"
#include "core/router/refresh_listenable.hpp"
#include "core/state/holder.hpp"

#include <memory>

namespace quillon {

// The router, built once per run: it follows the current route
// configuration (kept in `rConfig`), starts at "/home" and evaluates its
// location again on each refresh notice.
class RouterNotifier : public Holder {
    Q_OBJECT

public:
    explicit RouterNotifier(Container& c) : Holder(c) {}
    ~RouterNotifier() override;

    AppRouter& router() const { return *m_router; }
    const RouteConfigRef& rConfig() const { return m_config; }

protected:
    void created() override;

private:
    RouteConfigRef m_config;
    std::unique_ptr<RefreshListenable> m_refresh;
    std::unique_ptr<AppRouter> m_router;
};

RouterNotifier& routerNotifierProvider(Container& c);

}  // namespace quillon
