/*
 * Makes the sign-in states as shared immutable objects and names them without their contents.
 */
#include "features/auth/model/auth_state.hpp"

namespace quillon {

const AuthState::Ref& AuthState::loading() {
    static const Ref shared = std::make_shared<const AuthState>(AuthLoading{});
    return shared;
}

const AuthState::Ref& AuthState::signedOut() {
    static const Ref shared = std::make_shared<const AuthState>(AuthSignedOut{});
    return shared;
}

AuthState::Ref AuthState::signedOut(std::optional<QString> message) {
    // Only an absent message leads to the shared object; an empty text makes a new one.
    if (!message) return signedOut();
    return std::make_shared<const AuthState>(AuthSignedOut{std::move(message)});
}

AuthState::Ref AuthState::signedIn(QString token, std::optional<QString> email, quint64 session) {
    // A new object on each call, so a comparison by identity sees a change even when token, email
    // and session are equal.
    return std::make_shared<const AuthState>(
        AuthSignedIn{std::move(token), std::move(email), session});
}

QString AuthState::toString() const {
    if (is<AuthLoading>()) return QStringLiteral("AuthLoading");
    if (is<AuthSignedIn>()) return QStringLiteral("AuthSignedIn");
    return QStringLiteral("AuthSignedOut");
}

}  // namespace quillon
