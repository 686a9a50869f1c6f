/*
 * Shows a busy bar and finishes the browser sign-in from the callback link. The first paint queues
 * complete(), which hands the link to AuthNotifier and passes the resulting route to the callback
 * given at construction.
 */
#include "features/auth/widget/auth_callback_page.hpp"

#include "core/router/app_routes.hpp"
#include "core/widget/widget_task.hpp"
#include "features/auth/notifier/auth_notifier.hpp"

#include <QBoxLayout>
#include <QProgressBar>
#include <QTimer>

namespace quillon {

AuthCallbackPage::AuthCallbackPage(const HolderWatch& holders, QUrl uri, Go go, QWidget* parent)
    : QWidget(parent), m_uri(std::move(uri)), m_go(std::move(go)), m_watch(this, holders) {
    setObjectName(QStringLiteral("authCallbackPage"));
    auto* layout = new QVBoxLayout(this);
    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("authCallbackProgress"));
    // An empty range makes Qt show a moving busy bar instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(120);
    layout->addWidget(progress, 0, Qt::AlignCenter);
}

void AuthCallbackPage::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // Paint events recur, and the flag is not reset, so one page starts the sign-in at most once.
    if (m_started) return;
    m_started = true;
    // After the first frame: not while it is being drawn.
    QTimer::singleShot(0, this, &AuthCallbackPage::complete);
}

void AuthCallbackPage::complete() {
    m_watch.act<AuthNotifier>([this](AuthNotifier& auth) {
        runFor(this, auth.completeBrowserSignIn(m_uri), [this](bool signedIn) {
            m_go(signedIn ? route_path::home : route_path::login);
        });
    });
}

}  // namespace quillon
