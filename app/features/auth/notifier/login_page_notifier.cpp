#include "features/auth/notifier/login_page_notifier.hpp"

#include "core/model/failure.hpp"
#include "core/state/container.hpp"
#include "core/utils/detached_task.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/widget/login_page_texts.hpp"
#include "core/utils/uri_utils.hpp"

namespace quillon {

namespace texts = login_page_texts;

LoginPageNotifier::LoginPageNotifier(Container& c) : Notifier(c, {}) {
    setReleased(PlainError{QStringLiteral("the sign-in screen's state was released")});
}

void LoginPageNotifier::openSignInPage() {
    if (state().opening) return;
    setState(LoginPageState{true, std::nullopt});
    detach(attempt());
}

Flow<> LoginPageNotifier::attempt() {
    std::optional<QString> error;
    try {
        const QUrl page = co_await container().get<AuthNotifier>().beginBrowserSignIn();
        // The attempt lasts until the opener has reported, so a second
        // press meanwhile opens no second page.
        const bool launched = co_await UriUtils::tryLaunch(container(), page);
        if (!launched) error = texts::browserFailed;
    } catch (...) {
        error = texts::errorPrefix + currentFailure().first.toString();
    }
    setState(LoginPageState{false, std::move(error)});
}

QString LoginPageNotifier::describeState() const {
    return QStringLiteral("LoginPageState(opening: %1, localError: %2)")
        .arg(state().opening ? QStringLiteral("true") : QStringLiteral("false"),
             state().localError.value_or(QStringLiteral("none")));
}

}  // namespace quillon
