#include "features/auth/widget/login_page.hpp"

#include "core/model/failure.hpp"
#include "core/widget/widget_task.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/widget/account_page_layout.hpp"
#include "features/auth/widget/login_page_texts.hpp"
#include "features/home/widget/window_scene.hpp"
#include "utils/uri_utils.hpp"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace quillon {

namespace texts = login_page_texts;

namespace {

// Opens the sign-in page; gives the error to show, if any.
QCoro::Task<std::optional<QString>> openSignInPage(AuthNotifier& auth) {
    try {
        const QUrl page = co_await auth.beginBrowserSignIn();
        if (!co_await UriUtils::tryLaunch(page)) co_return texts::browserFailed;
        co_return std::nullopt;
    } catch (...) {
        co_return texts::errorPrefix + currentFailure().first.toString();
    }
}

}  // namespace

LoginPage::LoginPage(Container& container, QWidget* parent)
    : QWidget(parent), m_watch(this, container) {
    setObjectName(QStringLiteral("loginPage"));
    auto* col = account_page_layout::column(this);
    col->addWidget(new WindowScene(WindowState::connecting, steadyAnimationClock(), this), 0, Qt::AlignHCenter);
    col->addSpacing(8);
    col->addWidget(account_page_layout::title(texts::title, this));
    col->addWidget(account_page_layout::body(texts::lead, this));

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("loginButton"));
    m_button->setMinimumHeight(44);
    col->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &LoginPage::signIn);

    auto* hint = account_page_layout::body(
        texts::hintBefore + container.get<ServiceEndpointsNotifier>().state().webSiteName() + texts::hintAfter, this);
    hint->setObjectName(QStringLiteral("loginHint"));
    col->addWidget(hint);

    m_errorBox = new QWidget(this);
    m_errorBox->setObjectName(QStringLiteral("loginErrorBox"));
    auto* row = new QHBoxLayout(m_errorBox);
    auto* icon = new QLabel(m_errorBox);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(18, 18));
    m_error = new QLabel(m_errorBox);
    m_error->setObjectName(QStringLiteral("loginError"));
    m_error->setWordWrap(true);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_error, 1);
    m_errorBox->setStyleSheet(QStringLiteral(
        "#loginErrorBox { border: 1px solid #d9534f; border-radius: 8px; }"));
    col->addWidget(m_errorBox);

    auto* retry = account_page_layout::body(texts::retry, this);
    col->addWidget(retry);

    m_watch.watch<AuthNotifier>([this](AuthNotifier& auth) {
        const auto* out = auth.state().as<AuthSignedOut>();
        m_authMessage = out ? out->message : std::nullopt;
        redraw();
    });
}

void LoginPage::signIn() {
    if (m_opening || !m_watch.container()) return;
    m_opening = true;
    m_localError.reset();
    redraw();
    runFor(this, openSignInPage(m_watch.container()->get<AuthNotifier>()),
           [this](std::optional<QString> error) {
               m_localError = std::move(error);
               m_opening = false;
               redraw();
           });
}

void LoginPage::redraw() {
    m_button->setEnabled(!m_opening);
    m_button->setText(m_opening ? texts::opening : texts::signIn);
    m_button->setIcon(style()->standardIcon(m_opening ? QStyle::SP_BrowserReload
                                                      : QStyle::SP_ArrowForward));
    // The error of the last attempt, else the message of the sign-out.
    const std::optional<QString> shown = m_localError ? m_localError : m_authMessage;
    m_errorBox->setVisible(shown.has_value());
    m_error->setText(shown.value_or(QString()));
}

}  // namespace quillon
