#include "support/browser.hpp"
#include "account_fixture.hpp"
#include "utils/uri_utils.hpp"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <QCoroNetworkReply>

namespace quillon {
namespace {

using nlohmann::json;
using test::Answer;
using test::apiPath;

const QString kStale = QStringLiteral(u"Сессия устарела. Войдите ещё раз.");

std::optional<QString> messageOf(const AuthState& s) {
    const auto* out = s.as<AuthSignedOut>();
    return out ? out->message : std::nullopt;
}

using test::Browser;

// A credential store that refuses to write one key.
class RefusingStore : public platform::MemoryCredentialStore {
public:
    QString refusedKey;
    QCoro::Task<platform::CredentialResult<void>> write(QString key, QString value) override {
        if (key == refusedKey) co_return std::unexpected(QStringLiteral("locked"));
        co_return co_await MemoryCredentialStore::write(key, value);
    }
};

using AuthNotifierTest = test::AccountFixture;

TEST_F(AuthNotifierTest, LoadsTheStoredSignIn) {
    struct Case {
        const char* name;
        std::optional<std::string> access;
        std::optional<std::string> email;
        bool signedIn;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false},
        {"empty access token", "", "a@example.com", false},
        {"token and e-mail", "acc", "a@example.com", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Container fresh(Environment::dev);
        auto memory = std::make_shared<platform::MemoryCredentialStore>();
        if (c.access) {
            ASSERT_TRUE(test::await(
                memory->write(AuthStorage::accessKey, QString::fromStdString(*c.access))));
        }
        if (c.email) {
            ASSERT_TRUE(test::await(
                memory->write(AuthStorage::emailKey, QString::fromStdString(*c.email))));
        }
        fresh.overrideWith<AuthStorage>(
            [memory](Container& cc) { return std::make_unique<AuthStorage>(cc, memory); });
        auto& a = fresh.get<AuthNotifier>();
        EXPECT_EQ(&a.state(), AuthState::loading().get());
        ASSERT_TRUE(test::spinUntil([&] { return !a.state().is<AuthLoading>(); }));
        if (c.signedIn) {
            const auto* in = a.state().as<AuthSignedIn>();
            ASSERT_TRUE(in);
            EXPECT_EQ(in->token, QStringLiteral("acc"));
            EXPECT_EQ(in->email, QStringLiteral("a@example.com"));
            // The e-mail is asked for at once, and refused: the token is
            // not the service's.
            ASSERT_TRUE(test::spinUntil([&] {
                return logs.lines(LoggerLevel::debug)
                           .filter(QStringLiteral("background /me/ failed (ignored)"))
                           .size() == 1;
            }));
        } else {
            EXPECT_EQ(a.stateRef(), AuthState::signedOut());
        }
    }

    credentials->setFailing(true);
    EXPECT_EQ(messageOf(loadedAuth().state()), QStringLiteral(u"Не удалось загрузить сессию"));
    EXPECT_TRUE(
        logs.lines().contains(QStringLiteral("Error ui - AuthNotifier: auth bootstrap failed")));
}

TEST_F(AuthNotifierTest, BrowserSignInFromThePageToTheCallback) {
    Browser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    auto& a = loadedAuth();
    ASSERT_EQ(a.stateRef(), AuthState::signedOut());

    const QUrl page = test::await(a.beginBrowserSignIn());
    EXPECT_TRUE(a.state().is<AuthSignedOut>());  // nothing changes yet
    ASSERT_TRUE(test::await(UriUtils::tryLaunch(page)));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(browser.opened, QList<QUrl>{page});

    EXPECT_EQ(page.adjusted(QUrl::RemoveQuery).toString(),
              QString::fromStdString(service.origin() + "/login"));
    const QUrlQuery query(page);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("cb"), QStringLiteral("quillon://auth")));
    EXPECT_EQ(items[1].first, QStringLiteral("state"));
    EXPECT_EQ(items[2], qMakePair(QStringLiteral("source"), QStringLiteral("app")));
    const QString state = items[1].second;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(state).hasMatch())
        << state.toStdString();
    EXPECT_EQ(stored(AuthStorage::pendingStateKey), state);
    // Each sign-in draws a new state value.
    EXPECT_NE(
        QUrlQuery(test::await(a.beginBrowserSignIn())).queryItemValue(QStringLiteral("state")),
        state);
    const QUrl page2 = test::await(a.beginBrowserSignIn());
    const QString state2 = QUrlQuery(page2).queryItemValue(QStringLiteral("state"));

    // The browser's part: the page's form sends it to the callback link.
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> form(nam.get(QNetworkRequest(page2)));
    test::await(qCoro(form.get()).waitForFinished());
    EXPECT_TRUE(form->readAll().contains(state2.toUtf8()));
    QNetworkRequest post(QUrl(QString::fromStdString(service.origin() + "/login")));
    post.setHeader(QNetworkRequest::ContentTypeHeader,
                   QStringLiteral("application/x-www-form-urlencoded"));
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("cb"), QStringLiteral("quillon://auth"));
    fields.addQueryItem(QStringLiteral("state"), state2);
    fields.addQueryItem(QStringLiteral("email"), QStringLiteral("new@example.com"));
    fields.addQueryItem(QStringLiteral("code"), QStringLiteral("123456"));
    std::unique_ptr<QNetworkReply> sent(
        nam.post(post, fields.toString(QUrl::FullyEncoded).toUtf8()));
    test::await(qCoro(sent.get()).waitForFinished());
    const QUrl callback(QString::fromUtf8(sent->rawHeader("Location")));
    ASSERT_EQ(callback.scheme(), QStringLiteral("quillon"));

    ASSERT_TRUE(test::await(a.completeBrowserSignIn(callback)));
    const auto* in = a.state().as<AuthSignedIn>();
    ASSERT_TRUE(in);
    const auto tokens = service.tokens();
    EXPECT_EQ(in->token, QString::fromStdString(tokens.access));
    EXPECT_EQ(in->email, QStringLiteral("new@example.com"));  // from /auth/me/
    EXPECT_EQ(calls, (QStringList{"clearAllProfiles", "recheckSubscription"}));
    EXPECT_EQ(stored(AuthStorage::accessKey), QString::fromStdString(tokens.access));
    EXPECT_EQ(stored(AuthStorage::refreshKey), QString::fromStdString(tokens.refresh));
    EXPECT_EQ(stored(AuthStorage::emailKey), QStringLiteral("new@example.com"));
    EXPECT_FALSE(stored(AuthStorage::pendingStateKey));

    // The state's text forms and the logs keep the tokens to themselves.
    EXPECT_TRUE(a.carriesSecrets());
    EXPECT_EQ(a.describeState(), QStringLiteral("AuthSignedIn"));
    expectLogsFreeOf({tokens.access, tokens.refresh, state2.toStdString()});

    // The same link again: the pending state is gone.
    EXPECT_FALSE(test::await(a.completeBrowserSignIn(callback)));
    EXPECT_EQ(messageOf(a.state()), kStale);
}

TEST_F(AuthNotifierTest, RefusedCallbacksStoreNothing) {
    auto& a = loadedAuth();
    const QString pending =
        QUrlQuery(test::await(a.beginBrowserSignIn())).queryItemValue(QStringLiteral("state"));
    const QString bad = QStringLiteral(u"Некорректный ответ от браузера");
    struct Case {
        QString link;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("quillon://auth?refresh=r1&state=") + pending, bad},
        {QStringLiteral("quillon://auth?token=&refresh=r1&state=") + pending, bad},
        {QStringLiteral("quillon://auth?token=t1&refresh=r1"), bad},
        {QStringLiteral(
             "quillon://auth?token=t1&refresh=r1&state=0123456789abcdef0123456789abcdef"),
         kStale},
        {QStringLiteral("quillon://auth?token=t1&refresh=r1&state="), kStale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_FALSE(test::await(a.completeBrowserSignIn(QUrl(c.link))));
        EXPECT_EQ(messageOf(a.state()), c.message);
        EXPECT_EQ(storedKeys(), QStringList{AuthStorage::pendingStateKey});
        EXPECT_EQ(stored(AuthStorage::pendingStateKey), pending);
    }
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .contains(QStringLiteral(
                        "ui - AuthNotifier: auth callback state mismatch — possible CSRF")));
    expectLogsFreeOf({"t1", "r1"});
    EXPECT_TRUE(calls.isEmpty());

    // Nothing pending at all.
    ASSERT_TRUE(test::await(credentials->remove(AuthStorage::pendingStateKey)));
    EXPECT_FALSE(test::await(
        a.completeBrowserSignIn(QUrl(QStringLiteral("quillon://auth?token=t1&state=") + pending))));
    EXPECT_EQ(messageOf(a.state()), kStale);
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(AuthNotifierTest, ACallbackWithoutRefreshTokenSignsInWithoutRefresh) {
    put(AuthStorage::refreshKey, "ref-of-an-earlier-sign-in");
    auto& a = loadedAuth();
    const QString state =
        QUrlQuery(test::await(a.beginBrowserSignIn())).queryItemValue(QStringLiteral("state"));
    const auto tokens = service.signIn();
    const QUrl link(QStringLiteral("quillon://auth?token=%1&state=%2")
                        .arg(QString::fromStdString(tokens.access), state));
    ASSERT_TRUE(test::await(a.completeBrowserSignIn(link)));
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .contains(QStringLiteral("ui - AuthNotifier: auth callback missing refresh "
                                             "token; session cannot auto-refresh")));
    EXPECT_EQ(stored(AuthStorage::refreshKey), QString());

    // Its expiry then reaches the caller unchanged.
    service.expireAccess();
    service.clearRequests();
    const auto error = test::httpErrorOf(api().me());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 401);
    EXPECT_TRUE(service.requests(apiPath("/auth/refresh/")).empty());
}

// A completion that fails half-way must not leave tokens that sign the user
// in at the next start while the screen says signed out.
class FailingCompletionTest : public test::AccountFixture {
protected:
    std::shared_ptr<platform::CredentialStore> store() override { return refusing; }
    std::shared_ptr<RefusingStore> refusing = std::make_shared<RefusingStore>();
};

TEST_F(FailingCompletionTest, LeavesNothingStored) {
    struct Case {
        const char* name;
        QString refusedKey;
        QString failingLink;
    };
    const Case cases[] = {
        {"the refresh token cannot be stored", AuthStorage::refreshKey, {}},
        {"clearing the profiles fails", {}, QStringLiteral("clearAllProfiles")},
    };
    auto& a = loadedAuth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refusing->refusedKey = c.refusedKey;
        failing = QStringList{c.failingLink};
        const QString state =
            QUrlQuery(test::await(a.beginBrowserSignIn())).queryItemValue(QStringLiteral("state"));
        const auto tokens = service.signIn();
        const QUrl link(QStringLiteral("quillon://auth?token=%1&refresh=%2&state=%3")
                            .arg(QString::fromStdString(tokens.access),
                                 QString::fromStdString(tokens.refresh), state));
        EXPECT_FALSE(test::await(a.completeBrowserSignIn(link)));
        EXPECT_EQ(messageOf(a.state()), QStringLiteral(u"Не удалось завершить вход"));
        for (const auto& key : AuthStorage::keys())
            EXPECT_FALSE(test::await(refusing->read(key)).value()) << key.toStdString();

        Container next(Environment::dev);
        next.overrideWith<AuthStorage>(
            [this](Container& cc) { return std::make_unique<AuthStorage>(cc, refusing); });
        auto& restarted = next.get<AuthNotifier>();
        ASSERT_TRUE(test::spinUntil([&] { return !restarted.state().is<AuthLoading>(); }));
        EXPECT_EQ(restarted.stateRef(), AuthState::signedOut());
    }
}

TEST_F(AuthNotifierTest, SignOutEndsTheConnectionAndTellsTheService) {
    auto& a = signedIn();
    const auto tokens = service.tokens();
    ASSERT_EQ(storedKeys(), (QStringList{AuthStorage::accessKey, AuthStorage::refreshKey,
                                         AuthStorage::emailKey}));

    QList<bool> loading;
    QObject::connect(&a, &Holder::changed, [&] { loading << a.state().is<AuthLoading>(); });
    failing = QStringList{QStringLiteral("abortConnection")};  // a failure does not stop it
    test::await(a.signOut());
    EXPECT_EQ(loading, (QList<bool>{true, false}));
    EXPECT_EQ(a.stateRef(), AuthState::signedOut());
    EXPECT_EQ(calls, (QStringList{"abortConnection", "clearAllProfiles"}));
    EXPECT_TRUE(storedKeys().isEmpty());
    const auto logouts = service.requests(apiPath("/auth/logout/"));
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_FALSE(logouts[0].has("Authorization"));
    EXPECT_EQ(logouts[0].json(), json({{"refresh", tokens.refresh}}));
    EXPECT_TRUE(
        logs.lines(LoggerLevel::warning)
            .contains(QStringLiteral("ui - AuthNotifier: disconnect during signOut failed")));

    // Signed out already: there is no refresh token to send.
    loading.clear();
    test::await(a.signOut());
    EXPECT_EQ(loading, (QList<bool>{true, false}));
    EXPECT_EQ(service.requests(apiPath("/auth/logout/")).back().json(), json::object());
}

TEST_F(AuthNotifierTest, ExpiringTheSessionSignsOutWithItsMessage) {
    auto& a = signedIn();
    test::await(a.expireSession(QStringLiteral("expired")));
    EXPECT_EQ(messageOf(a.state()), QStringLiteral("expired"));
    EXPECT_EQ(calls, QStringList{"clearAllProfiles"});
    EXPECT_TRUE(storedKeys().isEmpty());
    EXPECT_TRUE(service.requests(apiPath("/auth/logout/")).empty());
}

TEST_F(AuthNotifierTest, TokenAndProfileUpdates) {
    auto& a = signedIn();
    const quint64 session = a.state().as<AuthSignedIn>()->session;

    // An empty e-mail of the service keeps the known one.
    service.script("GET", apiPath("/auth/me/"), Answer::json(200, {{"email", ""}}));
    const auto before = a.stateRef();
    test::await(a.refreshProfile());
    EXPECT_NE(a.stateRef(), before);
    EXPECT_EQ(a.state().as<AuthSignedIn>()->email, QStringLiteral("user@example.com"));

    // A refresh through an expired token updates the state and the store.
    service.clearScripts();
    service.expireAccess();
    EXPECT_TRUE(test::await(api().vpnStats()).subscriptionToken);
    const auto tokens = service.tokens();
    EXPECT_EQ(a.state().as<AuthSignedIn>()->token, QString::fromStdString(tokens.access));
    EXPECT_EQ(a.state().as<AuthSignedIn>()->session, session);
    EXPECT_EQ(stored(AuthStorage::refreshKey), QString::fromStdString(tokens.refresh));
}

TEST_F(AuthNotifierTest, TokensUpdatedWhileLoadingAreStoredAndTheStateStays) {
    auto& a = auth();  // its stored sign-in is not loaded yet
    AuthTokensResponse tokens{QStringLiteral("a9"), QStringLiteral("r9"),
                              QStringLiteral("e@example.com")};
    test::await(a.updateTokens(tokens));
    EXPECT_EQ(a.stateRef(), AuthState::loading());
    EXPECT_EQ(stored(AuthStorage::accessKey), QStringLiteral("a9"));
    EXPECT_EQ(stored(AuthStorage::refreshKey), QStringLiteral("r9"));
    EXPECT_EQ(stored(AuthStorage::emailKey), QStringLiteral("e@example.com"));
}

}  // namespace
}  // namespace quillon

