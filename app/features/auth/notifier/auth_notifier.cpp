#include "features/auth/notifier/auth_notifier.hpp"

#include "core/utils/secure_random.hpp"
#include "core/utils/warn_on_failure.hpp"
#include "features/auth/data/auth_api.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"

#include <QTimer>
#include <QUrlQuery>

#include <QCoroTimer>

namespace quillon {

namespace {

const QString kBadCallback = QStringLiteral(u"Некорректный ответ от браузера");
const QString kStaleCallback = QStringLiteral(u"Сессия устарела. Войдите ещё раз.");
const QString kSignInFailed = QStringLiteral(u"Не удалось завершить вход");
const QString kLoadFailed = QStringLiteral(u"Не удалось загрузить сессию");
const QString kStoredNotRemoved = QStringLiteral("could not remove the stored sign-in");

std::optional<QString> queryValue(const QUrlQuery& query, const QString& name) {
    if (!query.hasQueryItem(name)) return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QString randomState() {
    std::string bytes;
    try {
        bytes = SecureRandom::bytes(16);
    } catch (const std::runtime_error&) {
        throw FailureException(PlainError{QStringLiteral("no secure random bytes")});
    }
    return QString::fromLatin1(QByteArray(bytes.data(), qsizetype(bytes.size())).toHex());
}

QCoro::Task<> turnOfLoop() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
}

// Runs an optional link.
QCoro::Task<> run(std::function<QCoro::Task<>()> link) {
    if (link) co_await link();
}

}  // namespace

AuthNotifier::AuthNotifier(Container& c, AuthNotifierLinks links)
    : Notifier(c, AuthLoading{}), m_links(std::move(links)) {
    setReleased(PlainError{QStringLiteral("the sign-in was released")});
    set(AuthState::loading());
}

AuthNotifier::~AuthNotifier() = default;

void AuthNotifier::created() {
    QTimer::singleShot(0, this, [this] { bootstrap(); });
}

std::optional<QString> AuthNotifier::accessToken() const {
    if (const auto* in = state().as<AuthSignedIn>()) return in->token;
    return std::nullopt;
}

Flow<> AuthNotifier::bootstrap() {
    auto& storage = container().get<AuthStorage>();
    const auto initial = stateRef();
    try {
        // A sign-out the user saw: what it left is removed, never used.
        if (storage.removalOwed()) {
            logger().info(QStringLiteral("a removal of the stored sign-in is owed; removing it"));
            co_await removeStored(kStoredNotRemoved);
            if (stateRef() == initial) set(AuthState::signedOut());
            co_return;
        }
        const std::optional<QString> access = co_await storage.readAccess();
        // Another change came first (a callback, a sign-out): it wins.
        if (stateRef() != initial) co_return;
        if (!access || access->isEmpty()) {
            set(AuthState::signedOut());
            co_return;
        }
        // A sign-in always stores its refresh token, empty when it came
        // without one: an access token alone is what is left of a sign-in
        // whose writes, and then their undoing, failed.
        const std::optional<QString> refresh = co_await storage.readRefresh();
        if (stateRef() != initial) co_return;
        if (!refresh) {
            logger().warning(QStringLiteral("stored sign-in has no refresh token; removing it"));
            co_await removeStored(kStoredNotRemoved);
            if (stateRef() == initial) set(AuthState::signedOut());
            co_return;
        }
        const std::optional<QString> email = co_await storage.readEmail();
        if (stateRef() != initial) co_return;
        set(AuthState::signedIn(*access, email, ++m_sessions));
        refreshProfile();
        co_return;
    } catch (...) {
        auto [error, trace] = currentFailure();
        logger().error(QStringLiteral("auth bootstrap failed"), error, trace);
    }
    if (stateRef() == initial) set(AuthState::signedOut(kLoadFailed));
}

Flow<QUrl> AuthNotifier::beginBrowserSignIn() {
    const QString state = randomState();
    const QUrl page = container().get<ServiceEndpointsNotifier>().state().signInPage(state);
    co_await container().get<AuthStorage>().writePendingState(state);
    co_return page;
}

Flow<bool> AuthNotifier::takesCallback(QUrl callbackUri) {
    try {
        const std::optional<QString> refusal = co_await refusalOf(QUrlQuery(callbackUri));
        co_return !refusal;
    } catch (...) {
        auto [error, trace] = currentFailure();
        logger().error(QStringLiteral("could not check the auth callback"), error, trace);
    }
    co_return false;
}

Flow<std::optional<QString>> AuthNotifier::refusalOf(QUrlQuery query) {
    const auto token = queryValue(query, QStringLiteral("token"));
    const auto returned = queryValue(query, QStringLiteral("state"));
    if (!token || token->isEmpty() || !returned) {
        logger().warning(QStringLiteral("auth callback missing token/state"));
        co_return kBadCallback;
    }
    // The state value is checked before anything of the link is used.
    const std::optional<QString> pending = co_await container().get<AuthStorage>().readPendingState();
    if (!pending || *pending != *returned) {
        logger().warning(QStringLiteral("auth callback state mismatch — possible CSRF"));
        co_return kStaleCallback;
    }
    co_return std::nullopt;
}

Flow<bool> AuthNotifier::completeBrowserSignIn(QUrl callbackUri) {
    const QUrlQuery query(callbackUri);
    const auto token = queryValue(query, QStringLiteral("token"));
    const auto refresh = queryValue(query, QStringLiteral("refresh"));

    auto& storage = container().get<AuthStorage>();
    bool writing = false;
    std::optional<std::pair<Failure, QString>> caught;
    try {
        const std::optional<QString> refusal = co_await refusalOf(query);
        if (refusal) {
            refuseCallback(*refusal);
            co_return false;
        }
        if (!refresh || refresh->isEmpty())
            logger().warning(
                QStringLiteral("auth callback missing refresh token; session cannot auto-refresh"));

        writing = true;
        // What an earlier sign-out could not remove goes first: none of it
        // may stay beside the new sign-in, nor the record that would remove
        // the new sign-in at the next start.
        if (storage.removalOwed()) {
            co_await storage.clearAll();
            if (storage.removalOwed())
                throw FailureException(
                    PlainError{QStringLiteral("the settings keep an owed removal of the sign-in")});
        }
        // Without a refresh token of its own, the new sign-in must not keep
        // one of an earlier sign-in.
        const QString access = *token;
        const std::optional<QString> ownRefresh = refresh.value_or(QString());
        const std::optional<QString> noEmail;
        co_await storage.writeTokens(access, ownRefresh, noEmail);
        co_await storage.clearPendingState();
        // Before the state says signed in: that starts the subscription's
        // import, which a later clearing would delete again.
        co_await run(m_links.clearAllProfiles);
        set(AuthState::signedIn(*token, std::nullopt, ++m_sessions));

        co_await warnOnFailure(&logger(), refreshProfile(),
                               QStringLiteral("post-auth /me/ failed"));
        co_await warnOnFailure(&logger(), run(m_links.recheckSubscription),
                               QStringLiteral("post-auth subscription import failed"));
        co_return true;
    } catch (...) {
        caught = currentFailure();
    }
    logger().error(QStringLiteral("completeBrowserSignIn failed"), caught->first, caught->second);
    // What was stored of this sign-in would sign the user in at the next
    // start while the screen says signed out.
    bool removed = true;
    if (writing) removed = co_await removeStored(QStringLiteral("could not remove the unfinished sign-in"));
    set(AuthState::signedOut(kSignInFailed));
    if (!removed) tellNotRemoved();
    co_return false;
}

void AuthNotifier::refuseCallback(const QString& message) {
    // Any web page can open a callback link: while signed in, a refused one
    // leaves the sign-in as it is.
    if (!state().is<AuthSignedIn>()) set(AuthState::signedOut(message));
}

Flow<bool> AuthNotifier::removeStored(QString failureText) {
    try {
        co_await container().get<AuthStorage>().clearAll();
        co_return true;
    } catch (...) {
        auto [error, trace] = currentFailure();
        logger().error(failureText, error, trace);
    }
    co_return false;
}

void AuthNotifier::tellNotRemoved() {
    // Without the record nothing removes it later, and the sign-out the
    // screen shows lasts only until the next start.
    if (m_links.tellNotRemoved) m_links.tellNotRemoved(container().get<AuthStorage>().removalOwed());
}

Flow<> AuthNotifier::refreshProfile() {
    try {
        const AuthMeResponse me = co_await container().get<AuthApi>().me();
        const auto* in = state().as<AuthSignedIn>();
        if (!in) co_return;
        const quint64 session = in->session;
        const std::optional<QString> email =
            me.email && !me.email->isEmpty() ? me.email : in->email;
        if (email && !email->isEmpty()) {
            const QString access = in->token;
            const std::optional<QString> sameRefresh;
            co_await container().get<AuthStorage>().writeTokens(access, sameRefresh, email);
        }
        // The state read again: a sign-out or token update may have come.
        const auto* now = state().as<AuthSignedIn>();
        if (!now || now->session != session) co_return;
        set(AuthState::signedIn(now->token, email, session));
    } catch (...) {
        auto [error, trace] = currentFailure();
        logger().debug(QStringLiteral("background /me/ failed (ignored): ") + error.toString());
    }
}

Flow<> AuthNotifier::updateTokens(AuthTokensResponse tokens) {
    const auto* in = state().as<AuthSignedIn>();
    std::optional<QString> email =
        tokens.email && !tokens.email->isEmpty() ? tokens.email : std::nullopt;
    if (!email && in) email = in->email;
    const std::optional<QString> refresh = tokens.refresh;
    co_await container().get<AuthStorage>().writeTokens(tokens.access, refresh, email);
    if (const auto* now = state().as<AuthSignedIn>())
        set(AuthState::signedIn(tokens.access, email, now->session));
}

Flow<> AuthNotifier::signOut() {
    set(AuthState::loading());
    co_await warnOnFailure(&logger(), run(m_links.abortConnection),
                           QStringLiteral("disconnect during signOut failed"));
    co_await warnOnFailure(&logger(), run(m_links.clearAllProfiles),
                           QStringLiteral("clear profiles during signOut failed"));
    try {
        const std::optional<QString> refresh =
            co_await container().get<AuthStorage>().readRefresh();
        co_await container().get<AuthApi>().logout(refresh);
    } catch (...) {
        // The service's logout is a courtesy; the local sign-out goes on.
    }
    const bool removed = co_await removeStored(kStoredNotRemoved);
    co_await turnOfLoop();
    if (m_links.afterNextFrame)
        co_await m_links.afterNextFrame();
    else
        co_await turnOfLoop();
    set(AuthState::signedOut());
    if (!removed) tellNotRemoved();
}

Flow<> AuthNotifier::expireSession(QString message) {
    co_await warnOnFailure(&logger(), run(m_links.clearAllProfiles),
                           QStringLiteral("clear profiles during session expiration failed"));
    const bool removed = co_await removeStored(kStoredNotRemoved);
    set(AuthState::signedOut(message));
    if (!removed) tellNotRemoved();
}

}  // namespace quillon
