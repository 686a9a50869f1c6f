// The subscription state against the local account service, with the real
// profile store over the engine core stand-in in a throw-away home.
#include "account_fixture.hpp"
#include "app/core/utils/fake_task_clock.hpp"
#include "app/features/profile/engine_profile_fixture.hpp"
#include "bootstrap/composition_root.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/profile/notifier/add_profile_notifier.hpp"
#include "support/freed_memory.hpp"

#include <QCoreApplication>
#include <QUrlQuery>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::Answer;
using test::apiPath;

const std::string kStats = apiPath("/vpn/stats/");
const std::string kSummary = apiPath("/subscriptions/me/");

class SubscriptionTest : public test::AccountFixtureOn<test::EngineProfileFixture> {
protected:
    SubscriptionTest() {
        container.overrideWith<SubscriptionNotifier>(
            [this](Container& c) { return std::make_unique<SubscriptionNotifier>(c, clock); });
    }

    // The application's own links, but the connection's: not under test.
    AuthNotifierLinks links(Container& c) override {
        auto wired = authNotifierLinks(c);
        wired.abortConnection = recorded(QStringLiteral("abortConnection"));
        return wired;
    }

    SubscriptionNotifier& subscription() { return subscriptionNotifierProvider(container); }

    // Signed in, with no refresh left running.
    SubscriptionNotifier& settled() {
        auto& s = subscription();
        signedIn();
        EXPECT_TRUE(test::spinUntil([&] { return !s.state().is<SubscriptionLoading>(); }));
        // Joins a refresh the e-mail's arrival may have started.
        test::await(s.recheck());
        return s;
    }

    QString token() const { return QString::fromStdString(service.account().subscriptionToken); }
    QString managedUrl() {
        return subscriptionUrlFromToken(token(), container.get<ServiceEndpointsNotifier>().state())
            .toString(QUrl::FullyEncoded);
    }
    // The tokens the managed configuration was fetched with.
    QStringList fetchedTokens() const {
        QStringList out;
        for (const auto& r : service.requests("/get_server"))
            out << QString::fromStdString(r.param("token").value_or(""));
        return out;
    }
    std::optional<ProfileEntity> activeNow() {
        return test::await(activeProfileProvider(container).future()).value();
    }
    void addLocal(const QString& name) {
        const UserOverride named{1, name, false, std::nullopt, std::nullopt, std::nullopt};
        ASSERT_TRUE(test::await(repository().addLocal(QString::fromLatin1(kConfig), named)));
    }
    QString cachedConfigPath() {
        return QDir(workingDir()).filePath(QStringLiteral("current-config.json"));
    }
    // Neither a token, the managed address nor configuration text is logged.
    void expectNoSecretsLogged(std::vector<std::string> more = {}) {
        const auto account = service.account();
        more.insert(more.end(), {account.subscriptionToken, "/get_server?",
                                 account.managedConfig["outbounds"][0]["uuid"].get<std::string>(),
                                 "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21", service.tokens().access,
                                 service.tokens().refresh});
        if (!account.subscriptionToken.empty()) more.push_back(managedUrl().toStdString());
        std::erase(more, std::string());
        expectLogsFreeOf(more);
    }

    // A forced refresh that would import a new token, waiting at `held`.
    Flow<> refreshHeldAt(const std::string& held);
    void signOutWhileHeld(const std::string& held);

    std::shared_ptr<test::FakeTaskClock> clock = std::make_shared<test::FakeTaskClock>();
};

TEST_F(SubscriptionTest, ImportsTheManagedProfileAndFollowsItsToken) {
    auto& s = subscription();
    EXPECT_EQ(s.stateRef(), SubscriptionState::missing());  // signed out
    signedIn();
    EXPECT_TRUE(test::spinUntil([&] { return !s.state().is<SubscriptionLoading>(); }));
    ASSERT_TRUE(s.state().is<SubscriptionReady>()) << s.describeState().toStdString();
    ASSERT_TRUE(s.state().summary());
    EXPECT_EQ(s.state().summary()->status, QStringLiteral("active"));
    EXPECT_EQ(fetchedTokens(), QStringList{token()});
    const auto first = profiles();
    ASSERT_EQ(first.size(), 1u);
    const auto* managed = first[0].as<RemoteProfileEntity>();
    ASSERT_TRUE(managed);
    EXPECT_TRUE(managed->active);
    EXPECT_EQ(managed->url, managedUrl());
    EXPECT_EQ(activeNow(), first[0]);
    const QString oldToken = token();
    EXPECT_FALSE(s.describeState().contains(oldToken));

    service.update([](auto& a) { a.subscriptionToken = "sub-renewed-0123"; });
    test::await(s.recheck());
    EXPECT_EQ(fetchedTokens(), (QStringList{oldToken, QStringLiteral("sub-renewed-0123")}));
    const auto renewed = profiles();
    ASSERT_EQ(renewed.size(), 1u);
    EXPECT_EQ(renewed[0].as<RemoteProfileEntity>()->url, managedUrl());
    EXPECT_TRUE(renewed[0].active());
    EXPECT_TRUE(s.state().is<SubscriptionReady>());
    EXPECT_EQ(logs.lines(LoggerLevel::info)
                  .filter(QStringLiteral("SubscriptionNotifier: importing subscription"))
                  .size(),
              2);

    // A failed import keeps the profile in place; the failure's text shows
    // no address with its token either.
    const QString renewedUrl = managedUrl();
    service.update([](auto& a) { a.subscriptionToken = "sub-unreachable-4567"; });
    service.script("GET", "/get_server", Answer::json(500, {{"detail", "down"}}));
    test::await(s.recheck());
    EXPECT_TRUE(s.state().is<SubscriptionReady>()) << s.describeState().toStdString();
    EXPECT_EQ(activeNow()->as<RemoteProfileEntity>()->url, renewedUrl);
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .contains("ui - SubscriptionNotifier: subscription refresh failed"));
    expectNoSecretsLogged({oldToken.toStdString(), "sub-renewed-0123"});
}

TEST_F(SubscriptionTest, TheSameImportIsSkippedUnlessForced) {
    // As after a restart: the managed profile is in place, but no token is
    // remembered yet, so the first refresh imports again.
    test::await(addProfileNotifierProvider(container).syncManagedSubscription(managedUrl()));
    ASSERT_EQ(fetchedTokens().size(), 1);
    auto& s = settled();
    ASSERT_EQ(fetchedTokens().size(), 2);

    test::await(s.recheck());
    EXPECT_EQ(fetchedTokens().size(), 2);
    EXPECT_TRUE(s.state().is<SubscriptionReady>());

    test::await(s.recheck(true));
    EXPECT_EQ(fetchedTokens().size(), 3);
    EXPECT_EQ(profiles().size(), 1u);

    // The managed profile no longer active: imported again.
    addLocal(QStringLiteral("Mine"));
    ASSERT_TRUE(test::spinUntil([&] {
        const auto& active = activeProfileProvider(container).state();
        return active.hasValue() && active.value() &&
               active.value()->name() == QStringLiteral("Mine");
    }));
    test::await(s.recheck());
    EXPECT_EQ(fetchedTokens().size(), 4);
    EXPECT_EQ(activeNow()->as<RemoteProfileEntity>()->url, managedUrl());
}

TEST_F(SubscriptionTest, WithoutATokenTheSubscriptionDecides) {
    auto& s = settled();
    ASSERT_EQ(profiles().size(), 1u);
    const std::string earlierToken = token().toStdString();
    service.update([](auto& a) { a.subscriptionToken.clear(); });

    // Active without a token: the managed profile in place stays.
    test::await(s.recheck());
    EXPECT_TRUE(s.state().is<SubscriptionReady>()) << s.describeState().toStdString();
    EXPECT_EQ(profiles().size(), 1u);
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .filter("subscription is active but /vpn/stats/ returned no "
                            "subscription_token; keeping existing managed profile")
                    .size() == 1);
    // ...but a local one does not count.
    test::await(addProfileNotifierProvider(container).clearAllProfiles());
    addLocal(QStringLiteral("Mine"));
    test::await(s.recheck());
    EXPECT_TRUE(s.state().is<SubscriptionError>()) << s.describeState().toStdString();
    EXPECT_TRUE(s.state().summary());

    // Expired: every profile goes, and the expiry is there to show.
    service.update([](auto& a) {
        a.subscription["status"] = "expired";
        a.subscription["expires_at"] = "2024-01-31T00:00:00Z";
    });
    test::await(s.recheck());
    ASSERT_TRUE(s.state().is<SubscriptionMissing>()) << s.describeState().toStdString();
    ASSERT_TRUE(s.state().summary());
    ASSERT_TRUE(s.state().summary()->expiresAt);
    EXPECT_LT(*s.state().summary()->expiresAt, DateTime::now());
    EXPECT_TRUE(profiles().empty());
    EXPECT_TRUE(logs.lines(LoggerLevel::info)
                    .contains("ui - SubscriptionNotifier: user has no active subscription"));

    // No summary at all counts as no subscription.
    addLocal(QStringLiteral("Mine"));
    service.script("GET", kSummary, Answer::json(500, {{"detail", "down"}}));
    test::await(s.recheck());
    EXPECT_EQ(s.stateRef(), SubscriptionState::missing());
    EXPECT_TRUE(profiles().empty());
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .contains("ui - SubscriptionNotifier: subscription summary refresh failed"));
    expectNoSecretsLogged({earlierToken});
}

TEST_F(SubscriptionTest, OfflineItFallsBackToWhatIsOnDisk) {
    auto& s = settled();
    service.script("GET", kSummary, Answer::json(503, {{"detail", "down"}}));
    service.script("GET", kStats, Answer::json(503, {{"detail", "down"}}));

    // The managed profile in place.
    test::await(s.recheck());
    EXPECT_TRUE(s.state().is<SubscriptionReady>()) << s.describeState().toStdString();
    EXPECT_FALSE(s.state().summary());
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .contains("ui - SubscriptionNotifier: subscription refresh failed"));

    struct Case {
        const char* name;
        std::optional<QByteArray> cached;
        bool ready;
    };
    const Case cases[] = {
        {"no cached configuration", std::nullopt, false},
        {"an empty one", QByteArray(" \n\t "), false},
        {"a broken one", QByteArray("not a configuration"), false},
        {"a cached configuration", QByteArray(kConfig), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::await(addProfileNotifierProvider(container).clearAllProfiles());
        if (c.cached) writeFile(cachedConfigPath(), *c.cached);
        logs.clear();
        test::await(s.recheck());
        if (c.ready) {
            EXPECT_TRUE(s.state().is<SubscriptionReady>()) << s.describeState().toStdString();
            const auto active = activeNow();
            ASSERT_TRUE(active);
            EXPECT_TRUE(active->is<LocalProfileEntity>());
            EXPECT_EQ(active->name(), QStringLiteral("Quillon"));
            EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                            .contains("ui - SubscriptionNotifier: restoring managed profile from "
                                      "cached runtime config"));
        } else {
            EXPECT_TRUE(s.state().is<SubscriptionError>()) << s.describeState().toStdString();
            EXPECT_FALSE(activeNow());
        }
        EXPECT_EQ(logs.lines(LoggerLevel::warning)
                      .contains("ui - SubscriptionNotifier: failed to restore cached runtime "
                                "profile"),
                  QByteArray(c.name) == "a broken one");
    }
    expectNoSecretsLogged();
}

TEST_F(SubscriptionTest, APeriodicRefreshIsJoinedByAForcedRecheck) {
    auto& s = settled();
    const auto stats = [&] { return service.requests(kStats).size(); };
    const size_t before = stats();

    clock->advance(899s);
    EXPECT_EQ(stats(), before);
    service.hold(kStats);
    clock->advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return stats() == before + 1; }));

    // The connect's forced recheck waits for the tick's refresh: no import.
    auto forced = s.recheck(true);
    test::spin(50ms);
    EXPECT_FALSE(forced.isReady());
    service.release(kStats);
    test::await(std::move(forced));
    EXPECT_EQ(stats(), before + 1);
    EXPECT_EQ(fetchedTokens().size(), 1);
    EXPECT_TRUE(s.state().is<SubscriptionReady>());

    clock->advance(900s);
    EXPECT_TRUE(test::spinUntil([&] { return stats() == before + 2; }));
    // Signed out: no more ticks.
    test::await(auth().signOut());
    clock->advance(1h);
    test::spin(50ms);
    EXPECT_EQ(stats(), before + 2);
}

Flow<> SubscriptionTest::refreshHeldAt(const std::string& held) {
    auto& s = settled();
    // A new token: the refresh would import.
    service.update([](auto& a) { a.subscriptionToken = "sub-next-0123"; });
    service.hold(held);
    auto refresh = s.recheck(true);
    EXPECT_TRUE(test::spinUntil([&] {
        const auto asked = service.requests(held);
        return !asked.empty() && asked.back().answered == 0;
    }));
    return refresh;
}

// A refresh still running when its sign-in ends must leave nothing behind:
// `held` is where it waits when the user signs out.
void SubscriptionTest::signOutWhileHeld(const std::string& held) {
    auto refresh = refreshHeldAt(held);
    auto& s = subscription();
    ASSERT_EQ(profiles().size(), 1u);

    test::await(auth().signOut());
    EXPECT_EQ(s.stateRef(), SubscriptionState::missing());
    service.release(held);
    test::await(std::move(refresh));
    test::spin(50ms);

    EXPECT_EQ(s.stateRef(), SubscriptionState::missing());
    EXPECT_TRUE(profiles().empty());
    EXPECT_FALSE(activeNow());
    expectNoSecretsLogged();
}

TEST_F(SubscriptionTest, StatisticsThatComeAfterTheSignOutAreDropped) {
    signOutWhileHeld(kStats);
    EXPECT_FALSE(fetchedTokens().contains(QStringLiteral("sub-next-0123")));
    EXPECT_TRUE(
        logs.lines(LoggerLevel::info).filter(QStringLiteral("importing subscription")).size() == 1);
}

TEST_F(SubscriptionTest, AnImportThatLandsAfterTheSignOutIsUndone) {
    signOutWhileHeld("/get_server");
    EXPECT_TRUE(fetchedTokens().contains(QStringLiteral("sub-next-0123")));
}

TEST_F(SubscriptionTest, AnotherSignInDoesNotJoinTheEarlierRefresh) {
    auto& s = settled();
    service.update([](auto& a) { a.subscriptionToken = "sub-second-account"; });
    service.hold(kStats);
    const size_t before = service.requests(kStats).size();
    auto earlier = s.recheck();
    ASSERT_TRUE(test::spinUntil([&] { return service.requests(kStats).size() == before + 1; }));

    const QUrl page = test::await(auth().beginBrowserSignIn());
    const QString state = QUrlQuery(page).queryItemValue(QStringLiteral("state"));
    auto signIn = auth().completeBrowserSignIn(
        QUrl(QString::fromStdString(service.callbackLink(state.toStdString()))));
    // The new sign-in asks for statistics of its own.
    ASSERT_TRUE(test::spinUntil([&] { return service.requests(kStats).size() >= before + 2; }));
    service.release(kStats);
    test::await(std::move(earlier));
    EXPECT_TRUE(test::await(std::move(signIn)));
    ASSERT_TRUE(test::spinUntil([&] { return s.state().is<SubscriptionReady>(); }));
    // Imported once: by the new sign-in's own refresh.
    EXPECT_EQ(fetchedTokens().count(QStringLiteral("sub-second-account")), 1);

    const auto list = profiles();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].as<RemoteProfileEntity>()->url, managedUrl());
    EXPECT_TRUE(list[0].active());
}

// The sign-in ended while an import ran; the container goes while the
// clearing of what it brought in waits for its first answer. Once that
// answer comes (the database hands it out as it goes), the refresh ends
// without reading the freed notifier (a read the sanitized build sees).
TEST_F(SubscriptionTest, AClearingThatEndsAfterTheContainerWentTouchesNothingOfTheNotifier) {
    const test::FreedMemoryScribbled scribbled;
    const std::string held = "/get_server";
    auto refresh = refreshHeldAt(held);
    // Gone on the turn after the clearing began, before its first answer
    // (queued after this) can come.
    logs.onRecord([this](const LogRecord& record) {
        if (record.message ==
            QStringLiteral("sign-in ended during the import; removing its profiles"))
            QMetaObject::invokeMethod(
                qApp, [this] { ownedContainer.reset(); }, Qt::QueuedConnection);
    });
    test::await(auth().signOut());
    const auto cleared = [&] { return logs.lines().filter("while clearing managed state"); };
    const QStringList clearedBySignOut = cleared();
    service.release(held);
    ASSERT_TRUE(test::spinUntil([&] { return !ownedContainer; }));
    ASSERT_TRUE(test::spinUntil([&] { return refresh.isReady(); }));
    test::await(std::move(refresh));
    // The import's profile was not deleted: the clearing was still waiting.
    EXPECT_EQ(cleared(), clearedBySignOut);
    EXPECT_TRUE(logs.lines(LoggerLevel::error).isEmpty()) << logs.lines().join('\n').toStdString();
}

// The sign-in's first refresh imports while the account's e-mail is still
// on its way: once the sign-in has settled, that profile is still there.
TEST_F(SubscriptionTest, TheProfileImportedBeforeTheEmailCameStays) {
    auto& s = subscription();
    loadedAuth();
    const std::string me = apiPath("/auth/me/");
    service.hold(me);
    const QUrl page = test::await(auth().beginBrowserSignIn());
    const QString state = QUrlQuery(page).queryItemValue(QStringLiteral("state"));
    auto signIn = auth().completeBrowserSignIn(
        QUrl(QString::fromStdString(service.callbackLink(state.toStdString()))));
    ASSERT_TRUE(test::spinUntil([&] { return s.state().is<SubscriptionReady>(); }))
        << s.describeState().toStdString();
    ASSERT_EQ(fetchedTokens().size(), 1);
    ASSERT_EQ(profiles().size(), 1u);

    service.release(me);
    EXPECT_TRUE(test::await(std::move(signIn)));
    test::await(s.recheck());  // joins what the e-mail's arrival started
    const auto list = profiles();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].as<RemoteProfileEntity>()->url, managedUrl());
    EXPECT_TRUE(list[0].active());
    EXPECT_EQ(activeNow(), list[0]);
    EXPECT_TRUE(s.state().is<SubscriptionReady>());
}

}  // namespace
}  // namespace quillon
