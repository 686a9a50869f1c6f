#pragma once

#include "core/router/route_config.hpp"
#include "core/router/route_gates.hpp"
#include "core/state/holder.hpp"

#include <QCoroTask>

#include <memory>

namespace quillon {

// The pending deep link: one text for the whole run, empty when there is
// none. A link that arrives before the previous one was taken replaces it.
class PendingDeepLink : public Holder {
    Q_OBJECT

public:
    explicit PendingDeepLink(Container& c) : Holder(c) {}
    const std::shared_ptr<QString>& text() const { return m_text; }
    bool carriesSecrets() const override { return true; }

private:
    std::shared_ptr<QString> m_text = std::make_shared<QString>();
};

// The current route configuration: the loading one while the width class is
// unknown, else the full one for the current gates. Built again only when a
// gate changes: the sign-in through its gate, the subscription through its
// gate and only while signed in, the width class through the mobile flag,
// and the intro flag.
class RoutingConfigNotifier : public Notifier<RouteConfig> {
    Q_OBJECT

public:
    explicit RoutingConfigNotifier(Container& c);

    const RouteGates& gates() const { return m_gates; }

protected:
    void created() override;
    void rebuild() override;

private:
    RouteGates currentGates();

    RouteGates m_gates;
    bool m_built = false;
    bool m_watchingSubscription = false;
};

RoutingConfigNotifier& routingConfigNotifierProvider(Container& c);

// Whether the sign-in would take the callback location now; asks only.
QCoro::Task<bool> signInTakes(Container& c, QString callbackLocation);

}  // namespace quillon
