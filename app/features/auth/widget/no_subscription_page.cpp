/*
 * Builds the screen for an account without a subscription: a title bar with two icon buttons above
 * a centred column. Both refresh controls lead to the same recheck, and the sign-out and billing
 * buttons start their own actions. Two watchers fill the lines at the bottom, one from the
 * sign-in's e-mail and the other from the last subscription's end. The handlers just start work;
 * what comes of it reaches those lines through the watched states.
 */
#include "features/auth/widget/no_subscription_page.hpp"

#include "core/model/local_date.hpp"
#include "core/widget/icon_button.hpp"
#include "core/widget/label.hpp"
#include "core/widget/open_page.hpp"
#include "core/widget/widget_task.hpp"
#include "core/widget/window_scene.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/auth/widget/account_button.hpp"
#include "features/auth/widget/account_page_layout.hpp"
#include "features/auth/widget/no_subscription_page_texts.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace quillon {

namespace texts = no_subscription_page_texts;

namespace {

// The icon's name is put into the resource path: "refresh" becomes
// ":/assets/images/icons/refresh.svg". The tip doubles as the accessible name, as the button is
// given no text that a screen reader could speak.
IconButton* barButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new IconButton(name, QStringLiteral(":/assets/images/icons/%1.svg").arg(icon), parent);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

}  // namespace

NoSubscriptionPage::NoSubscriptionPage(const HolderWatch& holders, QWidget* parent)
    : QWidget(parent), m_watch(this, holders) {
    setObjectName(QStringLiteral("noSubscriptionPage"));
    auto* page = new QVBoxLayout(this);
    // The bar and the column bring their own margins, so the page adds none.
    page->setContentsMargins(0, 0, 0, 0);

    m_bar = new QHBoxLayout();
    auto* bar = m_bar;
    placeBar();
    // At the layout's start in right to left too, though its text is Russian.
    auto* barTitle = new Label(texts::barTitle, this);
    barTitle->setObjectName(QStringLiteral("noSubscriptionTitle"));
    QFont f = barTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    barTitle->setFont(f);
    // The stretch gives the title all the spare width and so pushes the two icon buttons to the
    // far end.
    bar->addWidget(barTitle, 1);
    auto* refreshIcon = barButton(QStringLiteral("refresh"), texts::refresh, QStringLiteral("refreshButton"), this);
    auto* signOutIcon = barButton(QStringLiteral("logout"), texts::signOut, QStringLiteral("signOutButton"), this);
    bar->addWidget(refreshIcon);
    bar->addWidget(signOutIcon);
    page->addLayout(bar);

    auto* body = new QWidget(this);
    page->addWidget(body, 1);
    auto* col = account_page_layout::column(body);
    col->addWidget(new WindowScene(WindowState::disconnected, steadyAnimationClock(), body), 0, Qt::AlignHCenter);
    col->addSpacing(8);
    col->addWidget(account_page_layout::title(texts::title, body));
    col->addWidget(account_page_layout::body(texts::lead, body));

    auto* subscribe = new AccountButton(QStringLiteral("subscribeButton"), AccountButton::Kind::filled, body);
    subscribe->setIconName(QStringLiteral("shopping_bag"));
    subscribe->setText(texts::subscribe);
    col->addWidget(subscribe);
    auto* paid = new AccountButton(QStringLiteral("alreadyPaidButton"), AccountButton::Kind::outlined, body);
    paid->setIconName(QStringLiteral("check_circle"));
    paid->setText(texts::alreadyPaid);
    col->addWidget(paid);

    // Created empty; the watcher below fills it or hides it.
    m_account = account_page_layout::body({}, body);
    m_account->setObjectName(QStringLiteral("accountLine"));
    col->addWidget(m_account);
    m_lastActive = account_page_layout::body({}, body);
    m_lastActive->setObjectName(QStringLiteral("lastActiveLine"));
    col->addWidget(m_lastActive);

    // The billing page is read once, while connecting, and kept in the handler, so each click
    // opens that same page.
    connect(subscribe, &QAbstractButton::clicked, this,
            [this, billing = m_watch.read<ServiceEndpointsNotifier>([](auto& endpoints) { return endpoints.state().billingPage(); })] {
                openPage(this, m_watch, billing);
            });
    // Both controls run one recheck. A press during a refresh of the same sign-in joins it when
    // its own recheck starts.
    connect(paid, &QAbstractButton::clicked, this, &NoSubscriptionPage::refresh);
    connect(refreshIcon, &QAbstractButton::clicked, this, &NoSubscriptionPage::refresh);
    connect(signOutIcon, &QAbstractButton::clicked, this, &NoSubscriptionPage::signOut);

    m_watch.watch<AuthNotifier>([this](AuthNotifier& auth) {
        const auto* in = auth.state().as<AuthSignedIn>();
        // Tests the pointer first, as it is null in any state but signed in, and then whether an
        // e-mail is known. If either is missing, the line is hidden and emptied, so the address of
        // an ended sign-in does not stay in the label.
        const bool shown = in && in->email;
        m_account->setVisible(shown);
        m_account->setText(shown ? texts::accountPrefix + *in->email : QString());
    });
    m_watch.watch(subscriptionNotifierProvider, [this](SubscriptionNotifier& s) {
        const auto& summary = s.state().summary();
        // Needs both a summary and an end date in it; the short-circuit keeps an absent summary
        // from being read.
        const bool shown = summary && summary->expiresAt;
        m_lastActive->setVisible(shown);
        m_lastActive->setText(
            shown ? texts::lastActivePrefix + localDateText(*summary->expiresAt)
                  : QString());
    });
}

void NoSubscriptionPage::placeBar() {
    // A layout keeps its margins where they are: the wider one goes with the
    // title to the start.
    m_bar->setContentsMargins(isRightToLeft() ? QMargins(8, 8, 16, 8) : QMargins(16, 8, 8, 8));
}

void NoSubscriptionPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The margins are fixed numbers that Qt does not mirror, so they are set again when the
    // direction changes at run time.
    if (event->type() == QEvent::LayoutDirectionChange) placeBar();
}

// The flow fetches the e-mail first and then the subscription. It never fails, so no error is
// handled here.
void NoSubscriptionPage::refresh() {
    m_watch.act(subscriptionNotifierProvider,
                [this](SubscriptionNotifier& subscription) { runFor(this, subscription.recheckWithProfile()); });
}

// Starts the sign-out and does no navigation; the account line goes away once the watched state is
// no longer signed in.
void NoSubscriptionPage::signOut() {
    m_watch.act<AuthNotifier>([this](AuthNotifier& auth) { runFor(this, auth.signOut()); });
}

}  // namespace quillon
