#include "core/router/refresh_listenable.hpp"

#include "core/preferences/general_preferences.hpp"
#include "core/router/deep_linking/my_app_links.hpp"

namespace quillon {

RefreshListenable::RefreshListenable(Container& c, std::shared_ptr<QString> pendingDeepLink,
                                     QObject* parent)
    : QObject(parent), m_pending(std::move(pendingDeepLink)) {
    auto& intro = Preferences::introCompleted().get(c);
    m_intro = c.watch(intro);
    connect(&intro, &Holder::changed, this, &RefreshListenable::notified);
    auto& links = myAppLinksProvider(c);
    m_links = c.watch(links);
    connect(&links, &Holder::changed, this, [this, &links] {
        const auto& link = links.state();
        if (!link) return;
        *m_pending = *link;
        Q_EMIT notified();
    });
}

}  // namespace quillon
