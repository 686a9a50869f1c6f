#include "features/auth/notifier/auth_notifier.hpp"

#include "core/utils/secure_random.hpp"
#include "features/auth/data/auth_api.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"

#include <QPointer>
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

QCoro::Task<> AuthNotifier::bootstrap() {
    QPointer<AuthNotifier> self(this);
    QPointer<AuthStorage> storage(&container().get<AuthStorage>());
    const auto live = [&] { return self && storage; };
    const auto initial = stateRef();
    try {
        const std::optional<QString> access = co_await storage->readAccess();
        if (!live()) co_return;
        // Another change came first (a callback, a sign-out): it wins.
        if (stateRef() != initial) co_return;
        if (!access || access->isEmpty()) {
            set(AuthState::signedOut());
            co_return;
        }
        const std::optional<QString> email = co_await storage->readEmail();
        if (!live() || stateRef() != initial) co_return;
        set(AuthState::signedIn(*access, email, ++m_sessions));
        refreshProfile();
        co_return;
    } catch (...) {
        if (!self) co_return;
        auto [error, trace] = currentFailure();
        logger().error(QStringLiteral("auth bootstrap failed"), error, trace);
    }
    if (stateRef() == initial) set(AuthState::signedOut(kLoadFailed));
}

QCoro::Task<QUrl> AuthNotifier::beginBrowserSignIn() {
    const QString state = randomState();
    const QUrl page = container().get<ServiceEndpointsNotifier>().state().signInPage(state);
    co_await container().get<AuthStorage>().writePendingState(state);
    co_return page;
}

QCoro::Task<bool> AuthNotifier::completeBrowserSignIn(QUrl callbackUri) {
    QPointer<AuthNotifier> self(this);
    const QUrlQuery query(callbackUri);
    const auto token = queryValue(query, QStringLiteral("token"));
    const auto refresh = queryValue(query, QStringLiteral("refresh"));
    const auto returned = queryValue(query, QStringLiteral("state"));
    if (!token || token->isEmpty() || !returned) {
        logger().warning(QStringLiteral("auth callback missing token/state"));
        refuseCallback(kBadCallback);
        co_return false;
    }

    QPointer<AuthStorage> storage(&container().get<AuthStorage>());
    const auto live = [&] { return self && storage; };
    bool writing = false;
    std::optional<std::pair<Failure, QString>> caught;
    try {
        // The state value is checked before anything of the link is used.
        const std::optional<QString> pending = co_await storage->readPendingState();
        if (!live()) co_return false;
        if (!pending || *pending != *returned) {
            logger().warning(QStringLiteral("auth callback state mismatch — possible CSRF"));
            refuseCallback(kStaleCallback);
            co_return false;
        }
        if (!refresh || refresh->isEmpty())
            logger().warning(
                QStringLiteral("auth callback missing refresh token; session cannot auto-refresh"));

        writing = true;
        // Without a refresh token of its own, the new sign-in must not keep
        // one of an earlier sign-in.
        const QString access = *token;
        const std::optional<QString> ownRefresh = refresh.value_or(QString());
        const std::optional<QString> noEmail;
        co_await storage->writeTokens(access, ownRefresh, noEmail);
        if (!live()) co_return false;
        co_await storage->clearPendingState();
        if (!live()) co_return false;
        // Before the state says signed in: that starts the subscription's
        // import, which a later clearing would delete again.
        co_await run(m_links.clearAllProfiles);
        if (!live()) co_return false;
        set(AuthState::signedIn(*token, std::nullopt, ++m_sessions));

        try {
            co_await refreshProfile();
        } catch (...) {
            auto [error, trace] = currentFailure();
            if (self) logger().warning(QStringLiteral("post-auth /me/ failed"), error, trace);
        }
        if (!self) co_return false;
        try {
            co_await run(m_links.recheckSubscription);
        } catch (...) {
            auto [error, trace] = currentFailure();
            if (self)
                logger().warning(QStringLiteral("post-auth subscription import failed"), error,
                                 trace);
        }
        co_return true;
    } catch (...) {
        caught = currentFailure();
    }
    if (!live()) co_return false;
    logger().error(QStringLiteral("completeBrowserSignIn failed"), caught->first, caught->second);
    // What was stored of this sign-in would sign the user in at the next
    // start while the screen says signed out.
    if (writing)
        co_await removeStored(self, storage,
                              QStringLiteral("could not remove the unfinished sign-in"));
    if (self) set(AuthState::signedOut(kSignInFailed));
    co_return false;
}

void AuthNotifier::refuseCallback(const QString& message) {
    // Any web page can open a callback link: while signed in, a refused one
    // leaves the sign-in as it is.
    if (!state().is<AuthSignedIn>()) set(AuthState::signedOut(message));
}

QCoro::Task<> AuthNotifier::removeStored(QPointer<AuthNotifier> self, QPointer<AuthStorage> storage,
                                         QString failureText) {
    if (!storage) co_return;
    try {
        co_await storage->clearAll();
    } catch (...) {
        auto [error, trace] = currentFailure();
        if (self) self->logger().error(failureText, error, trace);
    }
}

QCoro::Task<> AuthNotifier::refreshProfile() {
    QPointer<AuthNotifier> self(this);
    try {
        auto& api = container().get<AuthApi>();
        const AuthMeResponse me = co_await api.me();
        if (!self) co_return;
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
        if (!self) co_return;
        // The state read again: a sign-out or token update may have come.
        const auto* now = state().as<AuthSignedIn>();
        if (!now || now->session != session) co_return;
        set(AuthState::signedIn(now->token, email, session));
    } catch (...) {
        auto [error, trace] = currentFailure();
        if (self)
            logger().debug(QStringLiteral("background /me/ failed (ignored): ") + error.toString());
    }
}

QCoro::Task<> AuthNotifier::updateTokens(AuthTokensResponse tokens) {
    QPointer<AuthNotifier> self(this);
    const auto* in = state().as<AuthSignedIn>();
    std::optional<QString> email =
        tokens.email && !tokens.email->isEmpty() ? tokens.email : std::nullopt;
    if (!email && in) email = in->email;
    const std::optional<QString> refresh = tokens.refresh;
    co_await container().get<AuthStorage>().writeTokens(tokens.access, refresh, email);
    if (!self) co_return;
    if (const auto* now = state().as<AuthSignedIn>())
        set(AuthState::signedIn(tokens.access, email, now->session));
}

QCoro::Task<> AuthNotifier::signOut() {
    QPointer<AuthNotifier> self(this);
    set(AuthState::loading());
    try {
        co_await run(m_links.abortConnection);
    } catch (...) {
        auto [error, trace] = currentFailure();
        logger().warning(QStringLiteral("disconnect during signOut failed"), error, trace);
    }
    try {
        co_await run(m_links.clearAllProfiles);
    } catch (...) {
        auto [error, trace] = currentFailure();
        logger().warning(QStringLiteral("clear profiles during signOut failed"), error, trace);
    }
    if (!self) co_return;
    QPointer<AuthStorage> storage(&container().get<AuthStorage>());
    try {
        const std::optional<QString> refresh = co_await storage->readRefresh();
        if (self && storage) co_await container().get<AuthApi>().logout(refresh);
    } catch (...) {
        // The service's logout is a courtesy; the local sign-out goes on.
    }
    if (!self) co_return;
    co_await removeStored(self, storage, kStoredNotRemoved);
    co_await turnOfLoop();
    if (!self) co_return;
    if (m_links.afterNextFrame)
        co_await m_links.afterNextFrame();
    else
        co_await turnOfLoop();
    if (self) set(AuthState::signedOut());
}

QCoro::Task<> AuthNotifier::expireSession(QString message) {
    QPointer<AuthNotifier> self(this);
    try {
        co_await run(m_links.clearAllProfiles);
    } catch (...) {
        auto [error, trace] = currentFailure();
        logger().warning(QStringLiteral("clear profiles during session expiration failed"), error,
                         trace);
    }
    if (!self) co_return;
    co_await removeStored(self, &container().get<AuthStorage>(), kStoredNotRemoved);
    if (self) set(AuthState::signedOut(message));
}

}  // namespace quillon
