#pragma once

#include "core/state/holder.hpp"

#include <QCoroTask>
#include <QString>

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
    explicit LoginPageNotifier(Container& c);

    // Does nothing while an attempt runs. Clears the last error, asks the
    // sign-in for the page's address and opens it; a browser that does not
    // open, or any failure, becomes the error to show.
    void openSignInPage();

    QString describeState() const override;

private:
    Flow<> attempt();
};

}  // namespace quillon
