/*
 * Shows the sign-out entry and keeps its subtitle in step with two holders, the auth state and the
 * subscription. Each is watched separately, and a change of either runs the same redraw, which
 * reads both states afresh from the container. A click changes nothing here: it starts the
 * settings choices controller's sign-out task.
 */
#include "features/settings/overview/account_tile.hpp"

#include "core/widget/widget_task.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/settings/notifier/settings_choices_controller.hpp"
#include "features/settings/overview/account_subtitle.hpp"
#include "features/settings/overview/settings_texts.hpp"

namespace quillon {

AccountTile::AccountTile(Container& container, QWidget* parent)
    : PrefTile(QStringLiteral("accountTile"), parent), m_watch(this, container) {
    setIcon(QStringLiteral(":/assets/images/icons/logout.svg"));
    setDanger(true);
    setTitle(settings_texts::kSignOut);
    connect(this, &QAbstractButton::clicked, this, &AccountTile::signOut);
    m_watch.watch<AuthNotifier>([this](AuthNotifier&) { redraw(); });
    m_watch.watch(subscriptionNotifierProvider(container), [this](SubscriptionNotifier&) { redraw(); });
}

void AccountTile::redraw() {
    Container* c = m_watch.container();
    if (!c) return;
    // When neither line exists the subtitle becomes an empty string, which clears the text of an
    // earlier account.
    setSubtitle(accountSubtitle(c->get<AuthNotifier>().state(), subscriptionNotifierProvider(*c).state())
                    .value_or(QString()));
}

void AccountTile::signOut() {
    if (Container* c = m_watch.container()) runFor(this, c->get<SettingsChoicesController>().confirmAndSignOut());
}

}  // namespace quillon
