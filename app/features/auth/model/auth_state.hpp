#pragma once

#include "core/model/closed_family.hpp"

#include <QString>

#include <memory>
#include <optional>

namespace quillon {

// The stored sign-in is being loaded, or a sign-out runs.
struct AuthLoading {};

struct AuthSignedIn {
    QString token;  // the access token
    std::optional<QString> email;
    // Tells sign-ins apart: kept by a token or e-mail update of the same
    // sign-in, new for each sign-in.
    quint64 session = 0;
};

struct AuthSignedOut {
    std::optional<QString> message;  // shown by the sign-in screen
};

// The sign-in state: immutable plain records, compared by identity only
// (the records have no equality). The loading case and the signed-out case
// without message are shared single objects. The text form shows only the
// case.
class AuthState : public ClosedFamily<AuthLoading, AuthSignedIn, AuthSignedOut> {
public:
    using ClosedFamily::ClosedFamily;
    using Ref = std::shared_ptr<const AuthState>;

    static const Ref& loading();
    static const Ref& signedOut();
    static Ref signedOut(std::optional<QString> message);
    static Ref signedIn(QString token, std::optional<QString> email, quint64 session);

    QString toString() const;
};

}  // namespace quillon
