/*
 * Shows the sign-out entry with a subtitle made from the auth and subscription states. One watch
 * covers both holders and hands them to the callback together, so the text is built from the pair.
 * A click starts the controller's confirm-and-sign-out task.
 */
#include "features/settings/widget/account_tile.hpp"

#include "core/widget/widget_task.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/settings/notifier/settings_choices_controller.hpp"
#include "features/settings/widget/account_subtitle.hpp"
#include "features/settings/widget/settings_texts.hpp"

namespace quillon {

AccountTile::AccountTile(const HolderWatch& holders, QWidget* parent)
    : PrefTile(QStringLiteral("accountTile"), parent), m_watch(this, holders) {
    setIcon(QStringLiteral(":/assets/images/icons/logout.svg"));
    setDanger(true);
    setTitle(settings_texts::kSignOut);
    connect(this, &QAbstractButton::clicked, this, &AccountTile::signOut);
    // The callback's parameters follow the order of the holders listed after it, auth first and
    // subscription second; change both lists together.
    m_watch.watchAll(
        [this](AuthNotifier& auth, SubscriptionNotifier& subscription) {
            setSubtitle(accountSubtitle(auth.state(), subscription.state()).value_or(QString()));
        },
        holderType<AuthNotifier>, subscriptionNotifierProvider);
}

void AccountTile::signOut() {
    m_watch.act<SettingsChoicesController>(
        [this](SettingsChoicesController& choices) { runFor(this, choices.confirmAndSignOut()); });
}

}  // namespace quillon
