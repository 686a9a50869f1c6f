#pragma once

#include "core/state/holder.hpp"
#include "core/utils/task_clock.hpp"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace quillon {

class AuthNotifier;

// The sign-in screen's own state: whether the browser is being opened, and
// the error of the last attempt.
struct LoginPageState {
    bool opening = false;
    std::optional<QString> localError;
    bool operator==(const LoginPageState&) const = default;
};

// Opens the sign-in page in the browser for the sign-in screen. It lives in
// the container, so an attempt ends here even when the screen is gone.
class LoginPageNotifier : public Notifier<LoginPageState> {
public:
    // How long the opener may take to fail before the button is free again:
    // some openers run the browser in the foreground and end only with it.
    static constexpr std::chrono::seconds kOpenerGrace{3};

    explicit LoginPageNotifier(Container& c, std::shared_ptr<TaskClock> clock = TaskClock::system());

    // Does nothing while an attempt opens the page. Clears the last error,
    // asks the sign-in for the page's address and opens it; a browser that
    // does not open, or any failure, becomes the error to show, also after
    // the button was freed.
    void openSignInPage();

    QString describeState() const override;

protected:
    void created() override;
    // A sign-in, or the sign-out that leads back to this screen, starts it
    // afresh: an attempt still under way no longer speaks for it.
    void rebuild() override;

private:
    Flow<> attempt(int number);
    void settle(int number, std::optional<QString> error);

    std::shared_ptr<TaskClock> m_clock;
    // The current attempt's number; an older one's outcome is dropped.
    int m_attempt = 0;
    std::shared_ptr<void> m_grace;
};

}  // namespace quillon
