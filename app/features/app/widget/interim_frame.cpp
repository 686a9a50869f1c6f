/*
 * Picks one page from the sign-in and subscription states and swaps it in when they call for
 * another. Both watches lead to follow(), which compares the wanted location with the shown one,
 * while go() handles the callback link, the one page not derived from state. While that page is
 * up, m_inCallback keeps state changes from replacing it.
 */
#include "features/app/widget/interim_frame.hpp"

#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/auth/widget/auth_callback_page.hpp"
#include "features/auth/widget/login_page.hpp"
#include "features/auth/widget/no_subscription_page.hpp"

#include <QBoxLayout>

namespace quillon {

InterimFrame::InterimFrame(Container& container, QWidget* parent)
    : QWidget(parent), m_watch(this, container) {
    setObjectName(QStringLiteral("interimFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_watch.watch<AuthNotifier>([this](AuthNotifier&) { follow(); });
    m_watch.watch(subscriptionNotifierProvider(container), [this](SubscriptionNotifier&) { follow(); });
}

void InterimFrame::go(const QUrl& location) {
    Container* c = m_watch.container();
    if (!c) return;
    if (location.path() == QLatin1String("/auth/callback")) {
        // Set before the page is built, so a sign-in change it causes finds follow() already held
        // off.
        m_inCallback = true;
        showPage(location.path(), new AuthCallbackPage(*c, location, [this](const QString& next) {
            m_inCallback = false;
            go(QUrl(next));
        }));
        return;
    }
    // The location itself is not used further: go("/home") while signed out still ends at the
    // login page.
    m_inCallback = false;
    follow();
}

void InterimFrame::follow() {
    Container* c = m_watch.container();
    if (!c || m_inCallback) return;
    const auto& auth = c->get<AuthNotifier>().state();
    const auto& subscription = subscriptionNotifierProvider(*c).state();
    if (auth.is<AuthLoading>()) return showPage(QString(), nullptr);
    if (auth.is<AuthSignedOut>()) {
        // A repeated notification leaves the existing page alone, so what was typed there
        // survives.
        if (m_location != QLatin1String("/login")) showPage(QStringLiteral("/login"), new LoginPage(*c));
        return;
    }
    if (subscription.is<SubscriptionMissing>()) {
        if (m_location != QLatin1String("/no-subscription"))
            showPage(QStringLiteral("/no-subscription"), new NoSubscriptionPage(*c));
        return;
    }
    if (m_location != QLatin1String("/home")) {
        auto* home = new QWidget;
        home->setObjectName(QStringLiteral("homePlaceholder"));
        showPage(QStringLiteral("/home"), home);
    }
}

void InterimFrame::showPage(const QString& location, QWidget* page) {
    m_location = location;
    // The old page may be the one whose callback got here: it goes later.
    if (m_page) {
        m_page->hide();
        // Detaching takes the old page out of the layout at once, so it shares no space with the
        // new one before its deletion.
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    m_page = page;
    if (page) layout()->addWidget(page);
}

}  // namespace quillon
