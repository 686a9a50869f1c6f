#pragma once

#include "features/auth/model/auth_state.hpp"
#include "features/auth/notifier/login_page_notifier.hpp"

#include <QString>

#include <optional>

namespace quillon {

// What the sign-in screen shows for its own state and the sign-in state.
struct LoginView {
    QString buttonText;
    bool busy = false;  // a spinner in place of the icon, the button disabled
    // The error of the last attempt, else the message of the sign-out.
    std::optional<QString> error;
    bool operator==(const LoginView&) const = default;

    static LoginView of(const LoginPageState& page, const AuthState& auth);
};

}  // namespace quillon
