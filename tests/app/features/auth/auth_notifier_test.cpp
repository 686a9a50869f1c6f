/*
 * Drives the sign-in's state holder from the loading of stored tokens through browser sign-in,
 * token updates, expiry and sign-out. It runs over in-memory credential stores that can lock,
 * refuse or hold a call, and against a local service. A holder starts in the loading state, so the
 * tests wait for it to leave that state before going on, except the one about updates during
 * loading. A browser sign-in begins by storing a pending state value, and the callback link must
 * bring the same value back. Most checks join several traces: the state, the stored keys, the list
 * of calls to other parts, the logs and the service's requests. A second container over the same
 * stores plays the next start of the program.
 */
#include "account_fixture.hpp"
#include "core/logger/state_log_observer.hpp"
#include "support/browser.hpp"
#include "support/freed_memory.hpp"
#include "support/gated_credential_store.hpp"
#include "core/utils/uri_utils.hpp"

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

// Shown when a callback's state value differs from the pending one or when none is pending; a link
// that lacks its parts gets another message.
const QString kStale = QStringLiteral(u"Сессия устарела. Войдите ещё раз.");

// Gives none both for a signed-out state without a message and for any other state, so a test that
// must tell them apart checks the state as well.
std::optional<QString> messageOf(const AuthState& s) {
    const auto* out = s.as<AuthSignedOut>();
    return out ? out->message : std::nullopt;
}

using test::Browser;

// A credential store that refuses to write one key, and to remove another.
class RefusingStore : public platform::MemoryCredentialStore {
public:
    // Left empty by the cases that want no refusal. Both names are compared at each call, so a
    // test can change them while the store is in use.
    QString refusedKey;
    QString unremovableKey;
    // The refusal comes before the base class is reached, so a value stored earlier under the key
    // stays.
    QCoro::Task<platform::CredentialResult<void>> write(QString key, QString value) override {
        if (key == refusedKey) co_return std::unexpected(QStringLiteral("locked"));
        co_return co_await MemoryCredentialStore::write(key, value);
    }
    // A refused removal leaves the value in place, which is how a test makes the undoing of a
    // sign-in fail.
    QCoro::Task<platform::CredentialResult<void>> remove(QString key) override {
        if (key == unremovableKey) co_return std::unexpected(QStringLiteral("locked"));
        co_return co_await MemoryCredentialStore::remove(key);
    }
};

// Turns a call with any result into a task without one, so that the sign-in fits the same function
// type as the sign-out. The flow is taken by value: the coroutine's frame then owns it until it
// ends.
template <class T, auto F>
QCoro::Task<> ended(BasicFlow<T, F> flow) {
    co_await std::move(flow);
}

using AuthNotifierTest = test::AccountFixture;

TEST_F(AuthNotifierTest, LoadsTheStoredSignIn) {
    // None means that the key is not written, an empty string that it is written empty. For the
    // refresh token the two differ: "acc" with an empty one signs in, "acc" without the key does
    // not.
    struct Case {
        const char* name;
        std::optional<std::string> access;
        std::optional<std::string> refresh;
        std::optional<std::string> email;
        bool signedIn;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt, false},
        {"empty access token", "", "ref", "a@example.com", false},
        {"tokens and e-mail", "acc", "ref", "a@example.com", true},
        {"a sign-in that came without a refresh token", "acc", "", "a@example.com", true},
        // What a sign-in whose writes and undoing both failed leaves.
        {"an access token without its refresh token", "acc", std::nullopt, "a@example.com", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new container and a new store for each row, so that the holder loads afresh and sees
        // nothing of the row before.
        Container fresh(Environment::dev);
        auto memory = std::make_shared<platform::MemoryCredentialStore>();
        if (c.access) {
            ASSERT_TRUE(test::await(
                memory->write(AuthStorage::accessKey, QString::fromStdString(*c.access))));
        }
        if (c.refresh) {
            ASSERT_TRUE(test::await(
                memory->write(AuthStorage::refreshKey, QString::fromStdString(*c.refresh))));
        }
        if (c.email) {
            ASSERT_TRUE(test::await(
                memory->write(AuthStorage::emailKey, QString::fromStdString(*c.email))));
        }
        // Has to come before the first get: that creates the holder, which starts to read the
        // store.
        fresh.overrideWith<AuthStorage>(
            [memory](Container& cc) {
                return std::make_unique<AuthStorage>(
                    cc, memory, std::make_shared<platform::MemoryKeyValueStore>());
            });
        auto& a = fresh.get<AuthNotifier>();
        // Compares addresses: the holder begins with the shared loading state, before any of the
        // store's answers is in.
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
            // What a token signs in is not left behind a signed-out screen.
            if (c.access && !c.access->empty()) {
                // Loading signs out for lack of the refresh token key and clears every key, the
                // e-mail included. Otherwise the access token would lie in the keyring although
                // the user sees no session.
                for (const auto& key : AuthStorage::keys())
                    EXPECT_EQ(test::await(memory->read(key)).value(), std::nullopt) << key.toStdString();
            }
        }
    }

    // Now the fixture's own holder, with a store that fails: an error of reading ends signed out
    // with a message, unlike an empty store, which gives none.
    credentials->setFailing(true);
    EXPECT_EQ(messageOf(loadedAuth().state()), QStringLiteral(u"Не удалось загрузить сессию"));
    EXPECT_TRUE(
        logs.lines().contains(QStringLiteral("Error ui - AuthNotifier: auth bootstrap failed")));
}

TEST_F(AuthNotifierTest, BrowserSignInFromThePageToTheCallback) {
    Browser browser;
    // Catches the page that would open in a real browser. The handler holds for the whole process
    // and is taken away again as soon as the launch is done.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    auto& a = loadedAuth();
    ASSERT_EQ(a.stateRef(), AuthState::signedOut());

    const QUrl page = test::await(a.beginBrowserSignIn());
    EXPECT_TRUE(a.state().is<AuthSignedOut>());  // nothing changes yet
    ASSERT_TRUE(test::await(UriUtils::tryLaunch(container, page)));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(browser.opened, QList<QUrl>{page});

    EXPECT_EQ(page.adjusted(QUrl::RemoveQuery).toString(),
              QString::fromStdString(service.origin() + "/login"));
    const QUrlQuery query(page);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // Exactly three parameters, checked in their order: the callback address, the state value and
    // the source.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("cb"), QStringLiteral("quillon://auth")));
    EXPECT_EQ(items[1].first, QStringLiteral("state"));
    EXPECT_EQ(items[2], qMakePair(QStringLiteral("source"), QStringLiteral("app")));
    const QString state = items[1].second;
    // 32 lower-case hex digits, which is 128 bits written out.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(state).hasMatch())
        << state.toStdString();
    // Kept in the credential store, because the callback arrives later as a separate call and has
    // to be compared with it.
    EXPECT_EQ(stored(AuthStorage::pendingStateKey), state);
    // Each sign-in draws a new state value.
    EXPECT_NE(
        QUrlQuery(test::await(a.beginBrowserSignIn())).queryItemValue(QStringLiteral("state")),
        state);
    // Each start replaces the pending value, so from here on the callback must carry this page's
    // state and not one of the two before.
    const QUrl page2 = test::await(a.beginBrowserSignIn());
    const QString state2 = QUrlQuery(page2).queryItemValue(QStringLiteral("state"));

    // The browser's part: the page's form sends it to the callback link.
    QNetworkAccessManager nam;
    // Plays the browser without one: loads the login page, which has to pass the state value on in
    // its form.
    std::unique_ptr<QNetworkReply> form(nam.get(QNetworkRequest(page2)));
    test::await(qCoro(form.get()).waitForFinished());
    EXPECT_TRUE(form->readAll().contains(state2.toUtf8()));
    QNetworkRequest post(QUrl(QString::fromStdString(service.origin() + "/login")));
    post.setHeader(QNetworkRequest::ContentTypeHeader,
                   QStringLiteral("application/x-www-form-urlencoded"));
    // The fields the page's form would send. The e-mail given here is new, so finding it in the
    // state later proves that it came from the service.
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("cb"), QStringLiteral("quillon://auth"));
    fields.addQueryItem(QStringLiteral("state"), state2);
    fields.addQueryItem(QStringLiteral("email"), QStringLiteral("new@example.com"));
    fields.addQueryItem(QStringLiteral("code"), QStringLiteral("123456"));
    std::unique_ptr<QNetworkReply> sent(
        nam.post(post, fields.toString(QUrl::FullyEncoded).toUtf8()));
    test::await(qCoro(sent.get()).waitForFinished());
    // A page that says the app was asked to open, with the link to press
    // again, which the browser then follows.
    EXPECT_EQ(sent->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const std::string answer = sent->readAll().toStdString();
    EXPECT_NE(answer.find("Quillon was asked to open"), std::string::npos) << answer;
    const QUrl callback(QString::fromStdString(test::AccountService::linkOnPage(answer)));
    ASSERT_EQ(callback.scheme(), QStringLiteral("quillon")) << answer;
    // The link stands in an HTML attribute, so its ampersands are escaped there; the same
    // replacement is made here before the texts are compared.
    EXPECT_NE(answer.find(
                  "http-equiv=\"refresh\" content=\"0;url=" +
                  callback.toString(QUrl::FullyEncoded).replace("&", "&amp;").toStdString() + "\""),
              std::string::npos)
        << answer;

    // Connected only now, so that just the completion is recorded. The entries go to the same list
    // as the calls to other parts, which makes their order visible.
    QObject::connect(&a, &Holder::changed, [&] {
        if (a.state().is<AuthSignedIn>()) calls << QStringLiteral("signedIn");
    });
    ASSERT_TRUE(test::await(a.completeBrowserSignIn(callback)));
    const auto* in = a.state().as<AuthSignedIn>();
    ASSERT_TRUE(in);
    const auto tokens = service.tokens();
    EXPECT_EQ(in->token, QString::fromStdString(tokens.access));
    EXPECT_EQ(in->email, QStringLiteral("new@example.com"));  // from /auth/me/
    // The profiles go before the state says signed in: that starts the
    // subscription's import, which must not be cleared away. Then the e-mail.
    EXPECT_EQ(calls,
              (QStringList{"clearAllProfiles", "signedIn", "signedIn", "recheckSubscription"}));
    EXPECT_EQ(stored(AuthStorage::accessKey), QString::fromStdString(tokens.access));
    EXPECT_EQ(stored(AuthStorage::refreshKey), QString::fromStdString(tokens.refresh));
    EXPECT_EQ(stored(AuthStorage::emailKey), QStringLiteral("new@example.com"));
    // The pending state is used up by a completed sign-in, and that is why the same link fails
    // below.
    EXPECT_FALSE(stored(AuthStorage::pendingStateKey));

    // The state's text forms and the logs keep the tokens to themselves.
    EXPECT_EQ(a.describeState(), QStringLiteral("AuthSignedIn"));
    expectLogsFreeOf({tokens.access, tokens.refresh, state2.toStdString()});

    // The same link again (a page sent twice): the pending state is gone,
    // and the sign-in stays.
    const auto signedInState = a.stateRef();
    // False is the answer to this call alone; the state and the stored token show that the session
    // is untouched.
    EXPECT_FALSE(test::await(a.completeBrowserSignIn(callback)));
    EXPECT_EQ(a.stateRef(), signedInState);
    EXPECT_EQ(stored(AuthStorage::accessKey), QString::fromStdString(tokens.access));
}

// Any web page can open a callback link: while signed in, one that fails its
// check leaves the screen and the stored sign-in as they are.
TEST_F(AuthNotifierTest, WhileSignedInARefusedCallbackChangesNothing) {
    // Signed in with nothing pending, so no state value in a link can match.
    auto& a = signedIn();
    const auto before = a.stateRef();
    const QStringList keys = storedKeys();
    struct Case {
        QString link;
        QString warning;
    };
    const Case cases[] = {
        {QStringLiteral("quillon://auth?refresh=r1&state=0123456789abcdef0123456789abcdef"),
         QStringLiteral("auth callback missing token/state")},
        {QStringLiteral(
             "quillon://auth?token=t1&refresh=r1&state=0123456789abcdef0123456789abcdef"),
         QStringLiteral("auth callback state mismatch — possible CSRF")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // Cleared for each link, because the check below wants exactly one line, the warning.
        logs.clear();
        EXPECT_FALSE(test::await(a.completeBrowserSignIn(QUrl(c.link))));
        EXPECT_EQ(a.stateRef(), before);
        EXPECT_EQ(storedKeys(), keys);
        EXPECT_EQ(logs.lines(),
                  QStringList{QStringLiteral("Warning ui - AuthNotifier: ") + c.warning});
    }
    // No profile was cleared and no connection ended by a link that failed its check.
    EXPECT_TRUE(calls.isEmpty());
}

// The state log shows each change of the sign-in, the change into the
// signed-in state too, and never a token.
TEST_F(AuthNotifierTest, TheStateLogShowsTheSignInWithoutItsToken) {
    // Static because a Qt message handler is a plain function and its lambda cannot capture. It
    // outlives the test, so it is emptied first in case the test runs again in the same process.
    static QStringList lines;
    lines.clear();
    // Keeps the lines of the state log's category and swallows all others while it is installed.
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QByteArray(context.category) == "quillon.state") lines << message;
        });
    StateLogObserver observer;
    // Added before the holder exists; otherwise the line about its creation would be missed.
    container.addObserver(&observer);
    auto& a = signedIn();
    test::await(a.expireSession(QStringLiteral("expired")));
    // The observer is a local object, so the container must let go of it before it ends. The old
    // handler returns before the checks, so what they print goes its usual way.
    container.removeObserver(&observer);
    qInstallMessageHandler(previous);

    const QStringList changes = lines.filter(QStringLiteral("AuthNotifier"));
    EXPECT_EQ(changes.first(), QStringLiteral("didAddProvider : AuthNotifier : AuthLoading"));
    // Looked for anywhere in the list, since further updates, such as the e-mail's arrival, may
    // stand between this change and the last.
    EXPECT_TRUE(changes.contains(
        QStringLiteral("didUpdateProvider : AuthNotifier : AuthLoading -> AuthSignedIn")))
        << changes.join('\n').toStdString();
    EXPECT_EQ(changes.last(),
              QStringLiteral("didUpdateProvider : AuthNotifier : AuthSignedIn -> AuthSignedOut"));
    const auto tokens = service.tokens();
    // Goes through all the lines, not just the holder's own, as another provider could show the
    // token too.
    for (const auto& line : lines) {
        EXPECT_FALSE(line.contains(QString::fromStdString(tokens.access))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromStdString(tokens.refresh))) << line.toStdString();
    }
}

// The container goes while the keyring works on a call of the sign-in: when
// the keyring answers, the call ends without reaching a freed holder (freed
// memory is scribbled over), and what it was storing or removing is done.
TEST_F(AuthNotifierTest, TheContainerGoingWhileTheKeyringWorksEndsTheCallQuietly) {
    const test::FreedMemoryScribbled scribbled;
    using Call = test::GatedCredentialStore::Call;
    using Stored = std::map<QString, QString>;
    // Carries the state "s1", which each round stores as the pending one, so the link passes its
    // check.
    const QUrl link(QStringLiteral("quillon://auth?token=t1&refresh=r1&state=s1"));
    struct Case {
        const char* name;
        Call call;
        QString key;
        std::function<QCoro::Task<>(AuthNotifier&)> road;
        // What the store holds once the call ended; for a road that needs
        // the service's sign-in, none.
        std::optional<Stored> after;
    };
    const Stored kNothing;
    // Each row names the keyring call to be caught half-way and the call that leads to it. The
    // sign-in finishes both tokens even when held at the first, but the pending state stays,
    // because the steps after storing belong to the holder that is gone. The sign-out and the
    // expiry remove everything, the pending state too.
    const Case cases[] = {
        {"the sign-in's access token", Call::write, AuthStorage::accessKey,
         [&](AuthNotifier& a) { return ended(a.completeBrowserSignIn(link)); },
         Stored{{AuthStorage::accessKey, "t1"},
                {AuthStorage::refreshKey, "r1"},
                {AuthStorage::pendingStateKey, "s1"}}},
        {"the sign-in's refresh token", Call::write, AuthStorage::refreshKey,
         [&](AuthNotifier& a) { return ended(a.completeBrowserSignIn(link)); },
         Stored{{AuthStorage::accessKey, "t1"},
                {AuthStorage::refreshKey, "r1"},
                {AuthStorage::pendingStateKey, "s1"}}},
        {"the sign-out", Call::remove, AuthStorage::accessKey,
         [](AuthNotifier& a) { return a.signOut(); }, kNothing},
        {"the session's expiry", Call::remove, AuthStorage::accessKey,
         [](AuthNotifier& a) { return a.expireSession(QStringLiteral("expired")); }, kNothing},
        {"a token update", Call::write, AuthStorage::accessKey,
         [](AuthNotifier& a) {
             return a.updateTokens(
                 {QStringLiteral("t2"), QStringLiteral("r2"), QStringLiteral("e@example.com")});
         },
         Stored{{AuthStorage::accessKey, "t2"},
                {AuthStorage::refreshKey, "r2"},
                {AuthStorage::emailKey, "e@example.com"},
                {AuthStorage::pendingStateKey, "s1"}}},
        {"the e-mail's arrival", Call::write, AuthStorage::accessKey,
         [](AuthNotifier& a) { return a.refreshProfile(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<test::GatedCredentialStore>();
        ASSERT_TRUE(test::await(store->write(AuthStorage::pendingStateKey, QStringLiteral("s1"))));
        // A row without an expected content is one that needs a real sign-in: the service answers
        // the profile request only for tokens it issued.
        const bool signedInFirst = !c.after;
        test::AccountService::Tokens tokens;
        if (signedInFirst) {
            tokens = service.signIn();
            ASSERT_TRUE(test::await(
                store->write(AuthStorage::accessKey, QString::fromStdString(tokens.access))));
            ASSERT_TRUE(test::await(
                store->write(AuthStorage::refreshKey, QString::fromStdString(tokens.refresh))));
        }
        auto root = std::make_unique<Container>(Environment::dev);
        root->overrideWith<AuthStorage>(
            [store](Container& cc) {
                return std::make_unique<AuthStorage>(
                    cc, store, std::make_shared<platform::MemoryKeyValueStore>());
            });
        // The fixture's links take the place of the other parts of the program, so a step that
        // calls them is recorded instead of carried out.
        root->overrideWith<AuthNotifier>(
            [this](Container& cc) { return std::make_unique<AuthNotifier>(cc, links(cc)); });
        auto& a = root->get<AuthNotifier>();
        // When signed in, it waits for the e-mail as well: the start makes its own profile
        // refresh, whose write could otherwise be the one that is held below.
        ASSERT_TRUE(test::spinUntil([&] {
            const auto* in = a.state().as<AuthSignedIn>();
            return signedInFirst ? in && in->email : !a.state().is<AuthLoading>();
        }));

        // Set after loading, so that the call under test is the one that waits.
        store->hold(c.call, c.key);
        auto road = c.road(a);
        // The call must be inside the store when the container goes; destroying it earlier would
        // test a call that never got that far.
        ASSERT_TRUE(test::spinUntil([&] { return store->waiting() > 0; }));
        // The order is the point: the holder is destroyed first and only then does the store
        // answer, so the call resumes with its owner gone.
        root.reset();
        store->open();
        // The task belongs to this test and not to the container, so it can still be watched to
        // its end.
        ASSERT_TRUE(test::spinUntil([&] { return road.isReady(); }));

        // For the e-mail's arrival the expected content is built from this round's tokens: they
        // stay as they were, and the e-mail is added.
        const Stored after =
            c.after ? *c.after
                    : Stored{{AuthStorage::accessKey, QString::fromStdString(tokens.access)},
                             {AuthStorage::refreshKey, QString::fromStdString(tokens.refresh)},
                             {AuthStorage::emailKey, QStringLiteral("user@example.com")},
                             {AuthStorage::pendingStateKey, QStringLiteral("s1")}};
        Stored held;
        // Collects only the keys that have a value, so a key left behind by mistake shows as a
        // difference too.
        for (const auto& key : AuthStorage::keys())
            if (auto value = test::await(store->read(key)).value()) held[key] = *value;
        EXPECT_EQ(held, after);
    }
    // The calls must end without an error in the log, not merely without a crash.
    EXPECT_TRUE(logs.lines(LoggerLevel::error).isEmpty()) << logs.lines().join('\n').toStdString();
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
    // A token that is missing or empty, or a link without any state, is a malformed answer. A
    // state that is there but wrong, even empty, is a stale session: "state=" gets the second
    // message, no state at all the first.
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
        // A refused link does not use up the pending state, so the right link can still finish the
        // sign-in afterwards.
        EXPECT_EQ(storedKeys(), QStringList{AuthStorage::pendingStateKey});
        EXPECT_EQ(stored(AuthStorage::pendingStateKey), pending);
    }
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .contains(QStringLiteral(
                        "ui - AuthNotifier: auth callback state mismatch — possible CSRF")));
    // The refused links carried tokens as well, and those must not reach the log either.
    expectLogsFreeOf({"t1", "r1"});
    EXPECT_TRUE(calls.isEmpty());

    // Nothing pending at all.
    ASSERT_TRUE(test::await(credentials->remove(AuthStorage::pendingStateKey)));
    // Brings the value that was right a moment ago: with nothing stored to compare it with, it is
    // refused like a wrong one.
    EXPECT_FALSE(test::await(
        a.completeBrowserSignIn(QUrl(QStringLiteral("quillon://auth?token=t1&state=") + pending))));
    EXPECT_EQ(messageOf(a.state()), kStale);
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(AuthNotifierTest, ACallbackWithoutRefreshTokenSignsInWithoutRefresh) {
    // Left from before, to show that the new sign-in replaces it. Were it kept, the new access
    // token would be paired with another session's refresh token.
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
    // Written as an empty string, not removed. At the next start the empty value marks a complete
    // sign-in that came without a refresh token, while a missing key marks an unfinished one,
    // which is cleared.
    EXPECT_EQ(stored(AuthStorage::refreshKey), QString());

    // Its expiry then reaches the caller unchanged.
    service.expireAccess();
    // Drops the requests of the sign-in, so that the check below sees only what the expired call
    // sends.
    service.clearRequests();
    const auto error = test::httpErrorOf(api().me());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 401);
    // An empty refresh token counts as none: the client does not ask, and the 401 reaches the
    // caller.
    EXPECT_TRUE(service.requests(apiPath("/auth/refresh/")).empty());
}

// A completion that fails half-way must not leave tokens that sign the user
// in at the next start while the screen says signed out.
class FailingCompletionTest : public test::AccountFixture {
protected:
    // Puts the refusing store under the fixture's own holder. The override counts once this class
    // is constructed, as a virtual call from the base's constructor would not reach it.
    std::shared_ptr<platform::CredentialStore> store() override { return refusing; }
    // Shared, so that the test can change its refusals while a holder uses it and hand it on to
    // the next start.
    std::shared_ptr<RefusingStore> refusing = std::make_shared<RefusingStore>();
};

TEST_F(FailingCompletionTest, LeavesNothingStored) {
    struct Case {
        const char* name;
        QString refusedKey;
        // The name of the outside call that is made to fail, or empty for none.
        QString failingLink;
        // Undoing fails too: the access token stays until the next start.
        QString unremovableKey;
    };
    // The rows break off at different points: after the access token is written, after both tokens
    // are, and after the access token with its removal refused as well. In the third the access
    // token must stay behind, and the next start has to deal with it.
    const Case cases[] = {
        {"the refresh token cannot be stored", AuthStorage::refreshKey, {}, {}},
        {"clearing the profiles fails", {}, QStringLiteral("clearAllProfiles"), {}},
        {"the refresh token cannot be stored nor the access token removed", AuthStorage::refreshKey,
         {}, AuthStorage::accessKey},
    };
    auto& a = loadedAuth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One holder goes through all the rows, so each sets the three refusals anew, the empty
        // ones included.
        refusing->refusedKey = c.refusedKey;
        refusing->unremovableKey = c.unremovableKey;
        failing = QStringList{c.failingLink};
        const QString state =
            QUrlQuery(test::await(a.beginBrowserSignIn())).queryItemValue(QStringLiteral("state"));
        const auto tokens = service.signIn();
        const QUrl link(QStringLiteral("quillon://auth?token=%1&refresh=%2&state=%3")
                            .arg(QString::fromStdString(tokens.access),
                                 QString::fromStdString(tokens.refresh), state));
        EXPECT_FALSE(test::await(a.completeBrowserSignIn(link)));
        EXPECT_EQ(messageOf(a.state()), QStringLiteral(u"Не удалось завершить вход"));
        // Nothing may be left, the pending state included, except the one key whose removal was
        // refused: the comparison is true for that key alone.
        for (const auto& key : AuthStorage::keys())
            EXPECT_EQ(test::await(refusing->read(key)).value().has_value(), key == c.unremovableKey)
                << key.toStdString();

        // The keyring removes again, as it may at a later start, while writing the refresh token
        // stays refused where the row says so.
        refusing->unremovableKey.clear();
        // The next start over the same store. In the third row it finds an access token without
        // its refresh token and does not sign in with it.
        Container next(Environment::dev);
        next.overrideWith<AuthStorage>(
            [this](Container& cc) { return std::make_unique<AuthStorage>(cc, refusing, authSettings); });
        auto& restarted = next.get<AuthNotifier>();
        ASSERT_TRUE(test::spinUntil([&] { return !restarted.state().is<AuthLoading>(); }));
        EXPECT_EQ(restarted.stateRef(), AuthState::signedOut());
        // Waited for rather than checked once, because the state may say signed out before the
        // removal is done.
        ASSERT_TRUE(test::spinUntil([&] { return !test::await(refusing->read(AuthStorage::accessKey)).value(); }));
    }
}

// A locked keyring that nothing can unlock holds the sign-in all the same:
// the start says the session could not be loaded, a callback names the
// keyring and no forgery, and nothing stored is lost.
TEST_F(AuthNotifierTest, ALockedKeyringIsNotNothingStored) {
    // Tokens that would sign in if they could be read, so that signed out can only come from the
    // lock.
    const auto tokens = service.signIn();
    put(AuthStorage::accessKey, tokens.access);
    put(AuthStorage::refreshKey, tokens.refresh);
    // The same value as in the link below. The link is therefore right, and its failure comes from
    // the keyring alone.
    put(AuthStorage::pendingStateKey, "s1");
    credentials->setLocked(true);
    auto& a = loadedAuth();
    EXPECT_EQ(messageOf(a.state()), QStringLiteral(u"Не удалось загрузить сессию"));

    logs.clear();
    EXPECT_FALSE(test::await(
        a.completeBrowserSignIn(QUrl(QStringLiteral("quillon://auth?token=t2&refresh=r2&state=s1")))));
    EXPECT_EQ(messageOf(a.state()), QStringLiteral(u"Не удалось завершить вход"));
    const QString logged = logs.lines().join('\n');
    // An unreadable pending state must not be taken for a wrong one; that would warn of a forgery
    // that did not happen.
    EXPECT_FALSE(logged.contains(QStringLiteral("CSRF"))) << logged.toStdString();
    const auto records = logs.records();
    // Searches the records rather than the lines, because the error is attached to the record and
    // its text names the cause.
    const auto failed = std::find_if(records.begin(), records.end(), [](const LogRecord& r) {
        return r.message == QStringLiteral("completeBrowserSignIn failed");
    });
    ASSERT_NE(failed, records.end()) << logged.toStdString();
    ASSERT_TRUE(failed->error);
    EXPECT_TRUE(failed->error->toString().contains(QStringLiteral("the keyring is locked")))
        << failed->error->toString().toStdString();

    // Unlocked just to look inside: both tokens and the pending state are as they were, and the
    // tokens "t2" and "r2" of the link are not there.
    credentials->setLocked(false);
    EXPECT_EQ(stored(AuthStorage::accessKey), QString::fromStdString(tokens.access));
    EXPECT_EQ(stored(AuthStorage::refreshKey), QString::fromStdString(tokens.refresh));
    EXPECT_EQ(stored(AuthStorage::pendingStateKey), QStringLiteral("s1"));
}

// Starts of the program over the fixture's keyring and settings.
class OwedRemovalTest : public test::AccountFixture {
protected:
    // Each call gives a new container over the same credentials and settings, so what one run
    // leaves the next one finds. Resetting the pointer ends the run.
    std::unique_ptr<Container> start() {
        auto c = std::make_unique<Container>(Environment::dev);
        c->overrideWith<AuthStorage>([this](Container& cc) {
            return std::make_unique<AuthStorage>(cc, credentials, authSettings);
        });
        c->overrideWith<AuthNotifier>(
            [this](Container& cc) { return std::make_unique<AuthNotifier>(cc, links(cc)); });
        return c;
    }
    AuthNotifier& loaded(Container& c) {
        auto& a = c.get<AuthNotifier>();
        // EXPECT and not ASSERT: ASSERT returns without a value, which a function that returns a
        // reference cannot do.
        EXPECT_TRUE(test::spinUntil([&] { return !a.state().is<AuthLoading>(); }));
        return a;
    }
    // The note lives in the settings and not in the keyring, so it can be written and read while
    // the keyring is locked. A missing entry compares unequal and counts as not owed.
    bool owed() const {
        return authSettings->get(AuthStorage::removalOwedKey) == platform::StoredValue(true);
    }
    // A signed-in start, once its profile refresh has been answered: a
    // program dropped while that request waits would leave it waiting.
    AuthNotifier& signedInStart(Container& c) {
        // This e-mail differs from the stored one, so seeing it in the state proves that the
        // request was answered, not merely that the store was read.
        service.script("GET", test::apiPath("/auth/me/"),
                       test::Answer::json(200, {{"id", 1}, {"email", "refreshed@example.com"}}), 1);
        auto& a = loaded(c);
        EXPECT_TRUE(test::spinUntil([&] {
            const auto* in = a.state().as<AuthSignedIn>();
            return in && in->email == QStringLiteral("refreshed@example.com");
        }));
        return a;
    }
    // Writes the three keys directly and leaves the settings alone, so a note about an owed
    // removal is neither made nor cleared here.
    void storeSignIn(const test::AccountService::Tokens& tokens, const std::string& email) {
        put(AuthStorage::accessKey, tokens.access);
        put(AuthStorage::refreshKey, tokens.refresh);
        put(AuthStorage::emailKey, email);
    }
};

// A sign-out or an expiry whose removal the keyring refuses holds all the
// same: it is recorded outside the keyring and the user is told, no later
// start signs in with what was left, and the first start that can remove
// it does.
TEST_F(OwedRemovalTest, ASignOutWhoseRemovalFailsNeverComesBack) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<>(AuthNotifier&)> road;
        // An expiry tells its reason on the signed-out screen; a sign-out the user asked for has
        // none.
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"a sign-out", [](AuthNotifier& a) { return a.signOut(); }, std::nullopt},
        {"an expiry", [](AuthNotifier& a) { return a.expireSession(QStringLiteral("expired")); },
         QStringLiteral("expired")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored anew for each row, because the round before ends with an empty keyring.
        storeSignIn(service.signIn(), "user@example.com");
        auto first = start();
        auto& a = signedInStart(*first);
        calls.clear();
        credentials->setLocked(true);  // and nothing can unlock it
        test::await(c.road(a));
        EXPECT_TRUE(a.state().is<AuthSignedOut>());
        EXPECT_EQ(messageOf(a.state()), c.message);
        // Looks for this one call among others, as signing out also clears the profiles.
        EXPECT_TRUE(calls.contains(QStringLiteral("tellRemovalOwed"))) << calls.join(' ').toStdString();
        EXPECT_TRUE(owed());
        first.reset();

        auto second = start();
        // The keyring is still locked, yet there is no message about a session that could not be
        // loaded: the note alone settles that the user is signed out. It stays, since nothing
        // could be removed yet.
        EXPECT_EQ(loaded(*second).stateRef(), AuthState::signedOut());
        EXPECT_TRUE(owed());
        second.reset();

        credentials->setLocked(false);
        // The access token, the refresh token and the e-mail are all still there, so the third
        // start really has something to remove.
        ASSERT_EQ(storedKeys().size(), 3);
        auto third = start();
        EXPECT_EQ(loaded(*third).stateRef(), AuthState::signedOut());
        EXPECT_TRUE(storedKeys().isEmpty());
        // The note goes once the removal has succeeded; if it stayed, later starts would remove a
        // new sign-in as well.
        EXPECT_FALSE(owed());
    }
}

// With the keyring and the settings both refusing, nothing keeps the
// sign-out past this run: the user is told that the next start signs in
// again, not promised a removal nothing noted.
TEST_F(OwedRemovalTest, ASignOutNothingCanKeepSaysSo) {
    storeSignIn(service.signIn(), "user@example.com");
    auto first = start();
    auto& a = signedInStart(*first);
    calls.clear();
    credentials->setLocked(true);
    // Set after the start, so that the sign-in loads normally and just the note about the removal
    // cannot be written.
    authSettings->setFailWrites(true);
    test::await(a.signOut());
    // This run is signed out all the same; what is lost is the memory of it at the next start.
    EXPECT_TRUE(a.state().is<AuthSignedOut>());
    EXPECT_FALSE(owed());
    EXPECT_TRUE(calls.contains(QStringLiteral("tellSignOutNotKept"))) << calls.join(' ').toStdString();
    // The two messages exclude each other: a removal is promised only if the note was stored.
    EXPECT_FALSE(calls.contains(QStringLiteral("tellRemovalOwed")));
}

// The removal that an earlier sign-out owes is made before a new sign-in
// is stored: the new one then outlives the next start.
TEST_F(OwedRemovalTest, ASignInAfterAnOwedRemovalOutlivesTheNextStart) {
    storeSignIn(service.signIn(), "old@example.com");
    auto first = start();
    auto& a = loaded(*first);
    credentials->setLocked(true);
    // Fails to remove the old sign-in and leaves the note, which the new sign-in then has to
    // settle.
    test::await(a.signOut());
    ASSERT_TRUE(owed());
    credentials->setLocked(false);

    const QString state =
        QUrlQuery(test::await(a.beginBrowserSignIn())).queryItemValue(QStringLiteral("state"));
    const auto tokens = service.signIn();
    ASSERT_TRUE(test::await(a.completeBrowserSignIn(
        QUrl(QStringLiteral("quillon://auth?token=%1&refresh=%2&state=%3")
                 .arg(QString::fromStdString(tokens.access), QString::fromStdString(tokens.refresh),
                      state)))));
    // Were the note still set, the next start would take the new tokens for the leftovers and
    // remove them.
    EXPECT_FALSE(owed());
    EXPECT_EQ(stored(AuthStorage::emailKey), QStringLiteral("user@example.com"));
    first.reset();

    // The check that counts: a start over the same stores signs in, and with the new access token.
    auto second = start();
    const auto* in = signedInStart(*second).state().as<AuthSignedIn>();
    ASSERT_TRUE(in);
    EXPECT_EQ(in->token, QString::fromStdString(tokens.access));
}

TEST_F(AuthNotifierTest, SignOutEndsTheConnectionAndTellsTheService) {
    auto& a = signedIn();
    // Taken before the sign-out, to compare with the refresh token that the logout request
    // carries.
    const auto tokens = service.tokens();
    ASSERT_EQ(storedKeys(), (QStringList{AuthStorage::accessKey, AuthStorage::refreshKey,
                                         AuthStorage::emailKey}));

    // One entry for each change of state: true while the sign-out works, then false when it is
    // done.
    QList<bool> loading;
    QObject::connect(&a, &Holder::changed, [&] { loading << a.state().is<AuthLoading>(); });
    failing = QStringList{QStringLiteral("abortConnection")};  // a failure does not stop it
    test::await(a.signOut());
    EXPECT_EQ(loading, (QList<bool>{true, false}));
    EXPECT_EQ(a.stateRef(), AuthState::signedOut());
    // The connection ends before the profiles go, and the profiles are cleared although ending the
    // connection failed.
    EXPECT_EQ(calls, (QStringList{"abortConnection", "clearAllProfiles"}));
    EXPECT_TRUE(storedKeys().isEmpty());
    const auto logouts = service.requests(apiPath("/auth/logout/"));
    ASSERT_EQ(logouts.size(), 1u);
    // The refresh token in the body names the session, so the request goes without a bearer.
    EXPECT_FALSE(logouts[0].has("Authorization"));
    EXPECT_EQ(logouts[0].json(), json({{"refresh", tokens.refresh}}));
    EXPECT_TRUE(
        logs.lines(LoggerLevel::warning)
            .contains(QStringLiteral("ui - AuthNotifier: disconnect during signOut failed")));

    // Signed out already: there is no refresh token to send.
    loading.clear();
    test::await(a.signOut());
    EXPECT_EQ(loading, (QList<bool>{true, false}));
    // The latest logout request: it is still sent, with an empty object as its body.
    EXPECT_EQ(service.requests(apiPath("/auth/logout/")).back().json(), json::object());
}

// Differs from a sign-out in two ways: the connection is not aborted, and the service gets no
// logout request. The profiles and the stored keys go as they do there.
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
    // Remembered because a token refresh must keep it: the number belongs to the sign-in, not to
    // the access token, so the state can be seen to be the same session under a new token.
    const quint64 session = a.state().as<AuthSignedIn>()->session;

    // An empty e-mail of the service keeps the known one.
    service.script("GET", apiPath("/auth/me/"), Answer::json(200, {{"email", ""}}));
    const auto before = a.stateRef();
    test::await(a.refreshProfile());
    // The state is replaced although the e-mail stays the same, so a comparison of states does not
    // show whether the profile really changed.
    EXPECT_NE(a.stateRef(), before);
    EXPECT_EQ(a.state().as<AuthSignedIn>()->email, QStringLiteral("user@example.com"));

    // A refresh through an expired token updates the state and the store.
    service.clearScripts();
    service.expireAccess();
    // One call goes the whole way: a 401, the refresh, the handing over of the new tokens to the
    // holder, and the retry whose answer is read here.
    EXPECT_TRUE(test::await(api().vpnStats()).subscriptionToken);
    const auto tokens = service.tokens();
    EXPECT_EQ(a.state().as<AuthSignedIn>()->token, QString::fromStdString(tokens.access));
    EXPECT_EQ(a.state().as<AuthSignedIn>()->session, session);
    EXPECT_EQ(stored(AuthStorage::refreshKey), QString::fromStdString(tokens.refresh));
}

TEST_F(AuthNotifierTest, TokensUpdatedWhileLoadingAreStoredAndTheStateStays) {
    // Takes the holder without waiting, unlike the other tests, so that the update meets it in the
    // loading state.
    auto& a = auth();  // its stored sign-in is not loaded yet
    AuthTokensResponse tokens{QStringLiteral("a9"), QStringLiteral("r9"),
                              QStringLiteral("e@example.com")};
    test::await(a.updateTokens(tokens));
    // Still loading after the update: new tokens are stored but do not themselves sign the user
    // in, as that is left to the loading.
    EXPECT_EQ(a.stateRef(), AuthState::loading());
    EXPECT_EQ(stored(AuthStorage::accessKey), QStringLiteral("a9"));
    EXPECT_EQ(stored(AuthStorage::refreshKey), QStringLiteral("r9"));
    EXPECT_EQ(stored(AuthStorage::emailKey), QStringLiteral("e@example.com"));
}

}  // namespace
}  // namespace quillon

