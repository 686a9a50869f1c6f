/*
 * Opens the browser for a sign-in and publishes whether that is under way and how it failed.
 * openSignInPage starts attempt, which gets the address, arms the grace timer, launches the
 * browser and reports to settle. m_attempt ties them together: a press, or a sign-in change that
 * rebuild acts on, raises it, and steps holding an older number no longer change the state.
 */
#include "features/auth/notifier/login_page_notifier.hpp"

#include "core/model/failure.hpp"
#include "core/state/container.hpp"
#include "core/utils/detached_task.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/widget/login_page_texts.hpp"
#include "core/utils/uri_utils.hpp"

namespace quillon {

namespace texts = login_page_texts;

LoginPageNotifier::LoginPageNotifier(Container& c, std::shared_ptr<TaskClock> clock)
    : Notifier(c, {}), m_clock(std::move(clock)) {
    setReleased(PlainError{QStringLiteral("the sign-in screen's state was released")});
}

void LoginPageNotifier::created() {
    watch<AuthNotifier>();
}

void LoginPageNotifier::rebuild() {
    // Signed out is left alone, so an error on show or an attempt under way survives changes
    // within that state, such as a refused callback.
    if (container().get<AuthNotifier>().state().is<AuthSignedOut>()) return;
    ++m_attempt;
    m_grace.reset();
    if (state() != LoginPageState{}) setState(LoginPageState{});
}

void LoginPageNotifier::openSignInPage() {
    if (state().opening) return;
    // Set before the attempt starts, so a second press is turned away and settle finds opening
    // true.
    setState(LoginPageState{true, std::nullopt});
    detach(attempt(++m_attempt));
}

Flow<> LoginPageNotifier::attempt(int number) {
    std::optional<QString> error;
    try {
        const QUrl page = co_await container().get<AuthNotifier>().beginBrowserSignIn();
        // A second press while the opener starts the browser opens no second
        // page; one that has not failed by now has most likely opened it.
        if (number == m_attempt)
            m_grace = m_clock->schedule(kOpenerGrace, [this, number] {
                if (number == m_attempt && state().opening) setState(LoginPageState{});
            });
        const bool launched = co_await UriUtils::tryLaunch(container(), page);
        if (!launched) error = texts::browserFailed;
    } catch (...) {
        error = texts::errorPrefix + currentFailure().first.toString();
    }
    settle(number, std::move(error));
}

void LoginPageNotifier::settle(int number, std::optional<QString> error) {
    if (number != m_attempt) return;
    m_grace.reset();
    // The grace timer already freed the button and there is no error to add. A late error still
    // passes, say one that comes after 10 s.
    if (!error && !state().opening) return;
    setState(LoginPageState{false, std::move(error)});
}

QString LoginPageNotifier::describeState() const {
    return QStringLiteral("LoginPageState(opening: %1, localError: %2)")
        .arg(state().opening ? QStringLiteral("true") : QStringLiteral("false"),
             state().localError.value_or(QStringLiteral("none")));
}

}  // namespace quillon
