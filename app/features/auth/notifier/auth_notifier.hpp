#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "core/utils/lifeline.hpp"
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
    QCoro::Task<QUrl> beginBrowserSignIn();
    // Takes the tokens of the callback link when its "state" is the pending
    // one; true when the user is signed in.
    QCoro::Task<bool> completeBrowserSignIn(QUrl callbackUri);
    // Whether `completeBrowserSignIn` would take the link now: it carries a
    // token and the pending "state". Changes nothing; false when the check
    // itself fails.
    QCoro::Task<bool> takesCallback(QUrl callbackUri);
    // Fetches the e-mail; never fails.
    QCoro::Task<> refreshProfile();
    // Stores a refreshed token pair; updates the state while signed in.
    QCoro::Task<> updateTokens(AuthTokensResponse tokens);
    QCoro::Task<> signOut();
    QCoro::Task<> expireSession(QString message);

    // The text form names the case only, so every change may be logged.
    QString describeState() const override { return state().toString(); }

protected:
    void created() override;

private:
    // The flows behind the operations above, each awaiting through `life`.
    QCoro::Task<> bootstrap(Lifeline life);
    QCoro::Task<bool> completing(Lifeline life, QUrl callbackUri);
    QCoro::Task<bool> checkingCallback(Lifeline life, QUrl callbackUri);
    // The message of a refused callback (logged), none for one to take.
    QCoro::Task<std::optional<QString>> refusalOf(Lifeline life, QUrlQuery query);
    QCoro::Task<> refreshingProfile(Lifeline life);
    QCoro::Task<> updatingTokens(Lifeline life, AuthTokensResponse tokens);
    QCoro::Task<> signingOut(Lifeline life);
    QCoro::Task<> expiring(Lifeline life, QString message);

    // This holder's lifeline following the stored sign-in too: taken after
    // the build, so it goes first at exit.
    Lifeline withStorage();
    void refuseCallback(const QString& message);
    // Removes the stored sign-in; a failure is logged.
    QCoro::Task<> removeStored(Lifeline life, QString failureText);
    void set(const AuthState::Ref& state) { setState(state); }

    const Lifeline m_life;
    AuthNotifierLinks m_links;
    quint64 m_sessions = 0;
};

}  // namespace quillon
