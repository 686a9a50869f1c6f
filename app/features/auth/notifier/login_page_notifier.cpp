#include "features/auth/notifier/login_page_notifier.hpp"

#include "core/model/failure.hpp"
#include "core/state/container.hpp"
#include "core/utils/detached_task.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/widget/login_page_texts.hpp"
#include "core/utils/uri_utils.hpp"

#include <QPointer>

namespace quillon {

namespace texts = login_page_texts;

namespace {

// Opens the sign-in page; gives the error to show, if any.
QCoro::Task<std::optional<QString>> openPage(QPointer<AuthNotifier> auth) {
    try {
        const QUrl page = co_await auth->beginBrowserSignIn();
        if (!auth) co_return std::nullopt;
        // The attempt lasts until the opener has reported, so a second
        // press meanwhile opens no second page.
        if (!co_await UriUtils::tryLaunch(auth->container(), page)) co_return texts::browserFailed;
        co_return std::nullopt;
    } catch (...) {
        co_return texts::errorPrefix + currentFailure().first.toString();
    }
}

}  // namespace

QCoro::Task<> LoginPageNotifier::attempt(QPointer<LoginPageNotifier> self, QPointer<AuthNotifier> auth) {
    auto error = co_await openPage(auth);
    // The container may have gone while the browser opened.
    if (self) self->setState(LoginPageState{false, std::move(error)});
}

LoginPageNotifier::LoginPageNotifier(Container& c) : Notifier(c, {}) {}

void LoginPageNotifier::openSignInPage() {
    if (state().opening) return;
    setState(LoginPageState{true, std::nullopt});
    detach(attempt(this, &container().get<AuthNotifier>()));
}

QString LoginPageNotifier::describeState() const {
    return QStringLiteral("LoginPageState(opening: %1, localError: %2)")
        .arg(state().opening ? QStringLiteral("true") : QStringLiteral("false"),
             state().localError.value_or(QStringLiteral("none")));
}

}  // namespace quillon
