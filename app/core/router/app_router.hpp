#pragma once

#include "core/router/route_config.hpp"

#include <QObject>

#include <array>

namespace quillon {

// What the router shows: the location after redirects and the routes that
// match it, or the error page.
struct RouterState {
    RouteConfigRef config;
    QString location;
    std::vector<const Route*> chain;  // outermost first; empty on the error page
    bool errorPage = false;
    // The branch shown while a shell route is current, else -1.
    int branch = -1;
    // The last location of each shell branch since the configuration was
    // built; empty for a branch not yet visited.
    std::array<QString, 2> branchLocations;

    const Route* page() const { return chain.empty() ? nullptr : chain.back(); }
};

// The routing component: follows a configuration, applies its redirect to
// every location it is asked to show, keeps one page stack per shell branch,
// and goes "home" from the error page. No widgets: views follow `changed`.
class AppRouter : public QObject {
    Q_OBJECT

public:
    AppRouter(RouteConfigRef config, QString initialLocation, QObject* parent = nullptr);

    const RouterState& state() const { return m_state; }
    const QString& location() const { return m_state.location; }
    const RouteConfig& config() const { return *m_state.config; }

    // A new configuration: the branch stacks start empty and the current
    // location is evaluated again under it.
    void setConfig(RouteConfigRef config);
    // Evaluates the current location again, redirect included.
    void refresh();
    void go(const QString& location);
    // Goes to a route by name; false when the name is unknown.
    bool goNamed(const QString& name);
    // Closes the current page: back to its parent, or to the route its page
    // names instead; false when there is nothing to go back to.
    bool pop();
    // Shows a shell branch at its last location, or at its first one when
    // asked or when it has none yet.
    void goBranch(int index, bool initialLocation = false);

Q_SIGNALS:
    void changed();

private:
    void show(const QString& asked);
    void scheduleErrorRecovery();

    RouterState m_state;
    bool m_recoveryQueued = false;
};

}  // namespace quillon
