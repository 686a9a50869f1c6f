#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "features/auth/model/auth_api_models.hpp"
#include "features/auth/model/auth_state.hpp"

#include <QUrl>
#include <QUrlQuery>

#include <functional>

namespace quillon {

class AuthStorage;

// What the sign-in calls of parts that build on it. Each may be left empty:
// that step is then skipped.
struct AuthNotifierLinks {
    // Ends the connection before a sign-out.
    std::function<QCoro::Task<>()> abortConnection;
    // Removes every profile, so nothing of another account stays.
    std::function<QCoro::Task<>()> clearAllProfiles;
    // Looks up the subscription after a sign-in.
    std::function<QCoro::Task<>()> recheckSubscription;
    // Completes once the UI has drawn its next frame; a turn of the event
    // loop when empty.
    std::function<QCoro::Task<>()> afterNextFrame;
    // Tells the user that the stored sign-in could not be removed: `owed`,
    // it will be at a later start; else nothing noted that it should be, and
    // the next start signs in with it.
    std::function<void(bool owed)> tellNotRemoved;
};

// The sign-in state and its changes: the browser sign-in with its callback
// link, the token and e-mail updates, sign-out and session expiry. Loads the
// stored sign-in right after it is made.
class AuthNotifier : public Notifier<AuthState>, public UiLogger {
    Q_OBJECT

public:
    explicit AuthNotifier(Container& c, AuthNotifierLinks links = {});
    ~AuthNotifier() override;

    // The access token while signed in.
    std::optional<QString> accessToken() const;

    // A new state value stored as pending; gives the sign-in page's address.
    Flow<QUrl> beginBrowserSignIn();
    // Takes the tokens of the callback link when its "state" is the pending
    // one; true when the user is signed in.
    Flow<bool> completeBrowserSignIn(QUrl callbackUri);
    // Whether `completeBrowserSignIn` would take the link now: it carries a
    // token and the pending "state". Changes nothing; false when the check
    // itself fails.
    Flow<bool> takesCallback(QUrl callbackUri);
    // Fetches the e-mail; never fails.
    Flow<> refreshProfile();
    // Stores a refreshed token pair; updates the state while signed in.
    Flow<> updateTokens(AuthTokensResponse tokens);
    Flow<> signOut();
    Flow<> expireSession(QString message);

    // The text form names the case only, so every change may be logged.
    QString describeState() const override { return state().toString(); }

protected:
    void created() override;

private:
    Flow<> bootstrap();
    // The message of a refused callback (logged), none for one to take.
    Flow<std::optional<QString>> refusalOf(QUrlQuery query);
    void refuseCallback(const QString& message);
    // Removes the stored sign-in; true once it is gone. A failure is
    // logged, and the removal stays owed to a later start.
    Flow<bool> removeStored(QString failureText);
    // After a removal that failed: tells the user when a later start owes it.
    void tellNotRemoved();
    void set(const AuthState::Ref& state) { setState(state); }

    AuthNotifierLinks m_links;
    quint64 m_sessions = 0;
};

}  // namespace quillon
