/*
 * Merges two sources into the one notified signal: changes of the intro preference pass straight
 * through, while deep links go through received and are stored by pend first. The watches held as
 * members last as long as this object.
 */
#include "core/router/refresh_listenable.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/router/deep_linking/my_app_links.hpp"
#include "core/router/routing_config_notifier.hpp"
#include "core/widget/widget_task.hpp"

namespace quillon {

RefreshListenable::RefreshListenable(Container& c, std::shared_ptr<QString> pendingDeepLink,
                                     QObject* parent)
    : QObject(parent), m_container(c), m_pending(std::move(pendingDeepLink)) {
    auto& intro = Preferences::introCompleted().get(c);
    m_intro = c.watch(intro);
    connect(&intro, &Holder::changed, this, &RefreshListenable::notified);
    auto& links = myAppLinksProvider(c);
    m_links = c.watch(links);
    connect(&links, &Holder::changed, this, [this, &links] {
        if (const auto& link = links.state()) received(*link);
    });
}

void RefreshListenable::received(const QString& link) {
    // Numbers the link so a late check can be recognised: if link 2 arrives while link 1 is being
    // checked, turn 1 no longer equals m_received and link 1 is dropped.
    const quint64 turn = ++m_received;
    const auto callback = deepLinkLocation(link);
    const bool signedIn =
        routingConfigNotifierProvider(m_container).gates().auth == AuthRouteGate::signedIn;
    // Links that are no callback, and all links while signed out, skip the check.
    if (!callback || !signedIn) {
        pend(link);
        return;
    }
    runFor(this, signInTakes(m_container, *callback), [this, turn, link](bool taken) {
        if (taken && turn == m_received) pend(link);
    });
}

void RefreshListenable::pend(const QString& link) {
    *m_pending = link;
    Q_EMIT notified();
}

}  // namespace quillon
