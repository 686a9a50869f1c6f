/*
 * Drives the device usage notifier, and in part the subscription notifier, against a scripted
 * account service, counting the requests that reach it and comparing the state that follows. Time
 * comes from a clock that moves by hand, so a ten-second cool-down passes without waiting. A path
 * held at the service and released later places an answer before or after another event, such as
 * the end of the sign-in. A parameterised test destroys the container while requests are open, and
 * a plain table checks the device limit with no service at all.
 */
#include "account_fixture.hpp"
#include "features/auth/notifier/device_usage_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "support/freed_memory.hpp"

#include <algorithm>

namespace quillon {
namespace {

using test::Answer;
using test::apiPath;
using namespace std::chrono_literals;

// A clock whose ticks the test gives by hand.
struct ManualClock {
    // Ticks do not advance it, so a test can compare `lastUpdated` with it exactly.
    DateTime now = DateTime::parse(QStringLiteral("2025-06-01T12:00:00"));
    // Empty while no ticker runs; running() and the loop in ticks() rely on that alone.
    std::function<void()> tick;
    // Never goes down when a ticker ends, so a restarted ticker shows up as a higher count.
    int started = 0;
    bool running() const { return static_cast<bool>(tick); }

    // Both functions keep a pointer to this object, so they see later changes of its fields.
    DeviceUsageClock clock() {
        return {[this] { return now; },
                [this](std::chrono::milliseconds period, std::function<void()> t) {
                    EXPECT_EQ(period, 1s);
                    ++started;
                    tick = std::move(t);
                    // Emptying `tick` is how the end of the subscription becomes visible to the
                    // test.
                    return Subscription([this] { tick = {}; });
                }};
    }
    // Runs at most n ticks and stops early once the ticker has ended, so asking for too many is
    // harmless.
    void ticks(int n) {
        for (int i = 0; i < n && tick; ++i) {
            // The copy keeps the callable alive while it runs: clearing `tick` from inside would
            // otherwise destroy the function being executed.
            auto t = tick;  // a tick may end the ticker
            t();
        }
    }
};

class DeviceUsageTest : public test::AccountFixture {
protected:
    DeviceUsageTest() {
        // Registered in the constructor, so the manual clock is in place before a test body first
        // asks for the notifier.
        container.overrideWith<DeviceUsageNotifier>([this](Container& c) {
            return std::make_unique<DeviceUsageNotifier>(c, manual.clock());
        });
    }
    // The first call while signed in leads to a fetch without any refresh(), so a hold meant for
    // that request must be set before it.
    DeviceUsageNotifier& usage() { return container.get<DeviceUsageNotifier>(); }
    // Held requests count too: the number rises when a request arrives, not when it is answered.
    size_t statsRequests() { return service.requests(apiPath("/vpn/stats/")).size(); }

    ManualClock manual;
};

TEST_F(DeviceUsageTest, FollowsTheSignIn) {
    signedIn();
    auto& u = usage();
    ASSERT_TRUE(
        test::spinUntil([&] { return u.state().stats.has_value() && !u.state().isLoading; }));
    EXPECT_EQ(u.state().stats->activeDevices, 1);
    EXPECT_EQ(u.state().stats->deviceCount, 3);
    EXPECT_EQ(u.state().lastUpdated, manual.now);
    EXPECT_EQ(u.state().cooldownRemaining, 0s);  // automatic: no cool-down
    EXPECT_FALSE(manual.running());
    // The token of the managed configuration stays out of the text form.
    EXPECT_TRUE(u.carriesSecrets());
    EXPECT_FALSE(
        u.describeState().contains(QString::fromStdString(service.account().subscriptionToken)));

    // Starts a cool-down first, so that the end of the session has a running ticker to stop.
    test::await(u.refresh());
    EXPECT_TRUE(manual.running());
    test::await(auth().expireSession(QStringLiteral("bye")));
    EXPECT_EQ(u.state(), DeviceUsageState{});
    EXPECT_FALSE(manual.running());
}

TEST_F(DeviceUsageTest, AManualRefreshCoolsDownForTenSeconds) {
    signedIn();
    auto& u = usage();
    ASSERT_TRUE(
        test::spinUntil([&] { return u.state().stats.has_value() && !u.state().isLoading; }));
    // The baseline is the one automatic request; the later counts build on it.
    ASSERT_EQ(statsRequests(), 1u);

    test::await(u.refresh());
    EXPECT_EQ(statsRequests(), 2u);
    EXPECT_EQ(u.state().cooldownRemaining, 10s);
    EXPECT_FALSE(u.state().canRefresh());

    test::await(u.refresh());  // held back
    EXPECT_EQ(statsRequests(), 2u);
    test::await(u.refresh(true, false));  // forced: runs, and the cool-down goes on
    EXPECT_EQ(statsRequests(), 3u);
    // Still one ticker after the forced refresh: it neither restarted the cool-down nor added a
    // second one.
    EXPECT_EQ(manual.started, 1);

    // 10 s less nine ticks leaves 1 s, which still blocks a refresh; the tenth tick reaches 0 and
    // ends the ticker.
    manual.ticks(9);
    EXPECT_EQ(u.state().cooldownRemaining, 1s);
    EXPECT_FALSE(u.state().canRefresh());
    manual.ticks(1);
    EXPECT_EQ(u.state().cooldownRemaining, 0s);
    EXPECT_TRUE(u.state().canRefresh());
    EXPECT_FALSE(manual.running());
}

TEST_F(DeviceUsageTest, AManualRefreshDuringAnAutomaticOneJoinsIt) {
    signedIn();
    service.hold(apiPath("/vpn/stats/"));
    auto& u = usage();
    ASSERT_TRUE(test::spinUntil([&] { return statsRequests() == 1; }));
    EXPECT_TRUE(u.state().isLoading);
    // Not awaited yet: the answer is held, so waiting here would block before the release below.
    auto manualRefresh = u.refresh();
    service.release(apiPath("/vpn/stats/"));
    test::await(std::move(manualRefresh));
    EXPECT_EQ(statsRequests(), 1u);
    EXPECT_TRUE(u.state().stats);
    // The joined call keeps the terms of the automatic fetch, so no cool-down starts although the
    // user asked.
    EXPECT_EQ(u.state().cooldownRemaining, 0s);
}

TEST_F(DeviceUsageTest, FailedRefreshes) {
    signedIn();
    auto& u = usage();
    ASSERT_TRUE(
        test::spinUntil([&] { return u.state().stats.has_value() && !u.state().isLoading; }));
    const auto shown = u.state().stats;
    const QString error = QStringLiteral(u"Не удалось обновить данные об устройствах");

    // Stays in force for both refreshes below, so they differ only in being automatic or manual.
    service.script("GET", apiPath("/vpn/stats/"), Answer::json(500, {{"detail", "down"}}));
    test::await(u.refresh(true, false));  // automatic: the numbers stay, silently
    EXPECT_EQ(u.state().stats, shown);
    EXPECT_EQ(u.state().error, std::nullopt);
    test::await(u.refresh());  // manual: the numbers stay, with the error
    EXPECT_EQ(u.state().stats, shown);
    EXPECT_EQ(u.state().error, error);
    EXPECT_FALSE(u.state().isLoading);
    // A failed manual refresh cools down just like a successful one.
    EXPECT_EQ(u.state().cooldownRemaining, 10s);
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .contains(QStringLiteral(
                        "DeviceUsageNotifier: device usage refresh failed [status=500]")));

    // A 401 that the token refresh cannot mend ends the sign-in.
    service.clearScripts();
    // Both answers are needed: the first 401 leads to a token refresh, and only its refusal ends
    // the session.
    service.script("GET", apiPath("/vpn/stats/"), Answer::json(401, {{"detail", "expired"}}));
    service.script("POST", apiPath("/auth/refresh/"), Answer::json(401, {{"detail", "expired"}}));
    // Forced because no tick was given since the failed manual refresh: its 10 s still stand and
    // would hold back a plain call.
    test::await(u.refresh(true));
    const auto* out = auth().state().as<AuthSignedOut>();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->message, QStringLiteral(u"Сессия истекла. Войдите ещё раз."));
    EXPECT_EQ(u.state(), DeviceUsageState{});
    EXPECT_TRUE(storedKeys().isEmpty());
}

// A result that lands after the sign-in it belongs to has ended is dropped.
TEST_F(DeviceUsageTest, AResultOfAnEndedSignInIsDropped) {
    signedIn();
    service.hold(apiPath("/vpn/stats/"));
    auto& u = usage();
    ASSERT_TRUE(test::spinUntil([&] { return statsRequests() == 1; }));
    test::await(auth().expireSession(QStringLiteral("bye")));
    service.release(apiPath("/vpn/stats/"));
    // This shows only that the service has answered, not that the app has handled the answer,
    // hence the extra spin after it.
    ASSERT_TRUE(
        test::spinUntil([&] { return service.requests(apiPath("/vpn/stats/"))[0].answered != 0; }));
    test::spin(200ms);  // lets the answer land
    EXPECT_EQ(u.state(), DeviceUsageState{});
}

// The container goes while refreshes of the account wait for the service
// at `held`: once it answers, they end quietly without reaching a freed
// holder (freed memory is scribbled over).
struct RootGoneCase {
    // Also becomes the test's name, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    // Paths below the API root; each must have an open request before the container goes.
    std::vector<std::string> held;
    // Makes the service refuse the current access token, so the refresh stops at the token renewal
    // instead of the statistics.
    bool accessExpired = false;
    // Starts the refresh and returns its task, which outlives the container passed in.
    std::function<QCoro::Task<>(Container&)> road;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const RootGoneCase& c, std::ostream* os) {
    *os << c.name;
}

class RootGoneTest : public test::AccountFixture,
                     public ::testing::WithParamInterface<RootGoneCase> {};

TEST_P(RootGoneTest, TheContainerGoingWhileTheServiceAnswersEndsTheRefreshQuietly) {
    const test::FreedMemoryScribbled scribbled;
    const RootGoneCase& c = GetParam();
    signedIn();
    for (const auto& path : c.held) service.hold(apiPath(path));
    if (c.accessExpired) service.expireAccess();
    auto road = c.road(container);
    // Looks at the latest request, so an earlier one to the same path that was already answered
    // does not count as waiting.
    const auto waiting = [&](const std::string& path) {
        const auto asked = service.requests(apiPath(path));
        return !asked.empty() && asked.back().answered == 0;
    };
    ASSERT_TRUE(test::spinUntil([&] { return std::ranges::all_of(c.held, waiting); }));

    // Must come before the release: otherwise the answers could land while the container still
    // exists, and the case would prove nothing.
    ownedContainer.reset();
    for (const auto& path : c.held) service.release(apiPath(path));
    // Checked before the await, so a refresh that never ends fails the test here.
    ASSERT_TRUE(test::spinUntil([&] { return road.isReady(); }));
    test::await(std::move(road));
    EXPECT_TRUE(logs.lines(LoggerLevel::error).isEmpty()) << logs.lines().join('\n').toStdString();
}

// Not a coroutine itself: it uses the container only during the call and hands on the notifier's
// task.
QCoro::Task<> deviceUsage(Container& c) {
    return c.get<DeviceUsageNotifier>().refresh();
}
QCoro::Task<> subscription(Container& c) {
    return subscriptionNotifierProvider(c).recheck();
}

INSTANTIATE_TEST_SUITE_P(
    Refreshes, RootGoneTest,
    ::testing::Values(
        RootGoneCase{"deviceUsageStatistics", {"/vpn/stats/"}, false, deviceUsage},
        RootGoneCase{"deviceUsageTokenRefresh", {"/auth/refresh/"}, true, deviceUsage},
        RootGoneCase{"subscriptionSummary", {"/subscriptions/me/"}, false, subscription},
        RootGoneCase{"subscriptionStatistics", {"/vpn/stats/"}, false, subscription},
        // Its own refresh is held too: the profiles are not part of this test.
        RootGoneCase{"subscriptionAfterTheEmail",
                     {"/auth/me/", "/vpn/stats/"},
                     false,
                     [](Container& c) {
                         return subscriptionNotifierProvider(c).recheckWithProfile();
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// A limit of 0 or a missing number never counts as reached; otherwise 2 of 3 is below it, while 3
// of 3 and 4 of 3 are at it.
TEST(DeviceUsageStateTest, Limit) {
    struct Case {
        std::optional<qint64> active;
        std::optional<qint64> limit;
        bool atLimit;
    };
    const Case cases[] = {
        {3, 0, false},
        {3, std::nullopt, false},
        {std::nullopt, 3, false},
        {2, 3, false},
        {3, 3, true},
        {4, 3, true},
    };
    for (const auto& c : cases) {
        DeviceUsageState s;
        s.stats = VpnStatsResponse{};
        s.stats->activeDevices = c.active;
        s.stats->deviceCount = c.limit;
        EXPECT_EQ(s.isAtLimit(), c.atLimit)
            << c.active.value_or(-1) << " of " << c.limit.value_or(-1);
    }
    EXPECT_FALSE(DeviceUsageState{}.isAtLimit());
}

}  // namespace
}  // namespace quillon
