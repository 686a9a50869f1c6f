/*
 * Runs AutoStartNotifier on its real channel client and the host harness, so a switch goes from
 * the notifier over the channel to a desktop entry in a temporary home and back into the
 * notifier's state. The fixture's tests first await the notifier's future, so the first query is
 * settled, then compare the state with the file on disk. Time comes from a fake clock that a test
 * moves by hand. The last test builds its own harness and replaces the channel's handler to see
 * how a first build fails.
 */
#include "app/core/utils/fake_task_clock.hpp"
#include "core/app_info/app_info.hpp"
#include "features/auto_start/data/launch_at_login_channel_client.hpp"
#include "features/auto_start/notifier/auto_start_notifier.hpp"
#include "host/host_harness.hpp"
#include "launch_at_login_channel.hpp"
#include "app/core/preferences/log_capture.hpp"

#include <gtest/gtest.h>

#include <QFile>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

// The launch-at-login switch over the host program's real channel, with the
// autostart folder in a temporary home.
class AutoStartTest : public ::testing::Test {
protected:
    AutoStartTest() {
        container.overrideWith<AutoStartNotifier>([this](Container& c) {
            return std::make_unique<AutoStartNotifier>(
                c, std::make_shared<LaunchAtLoginChannelClient>(host.library), clock);
        });
    }
    AutoStartNotifier& notifier() { return container.get<AutoStartNotifier>(); }
    // Empty while the state holds no value, so a state without one never passes for switched off.
    std::optional<bool> value() {
        const auto& s = notifier().state();
        return s.hasValue() ? std::optional<bool>(s.value()) : std::nullopt;
    }
    QString entry() const { return host.home.file("config/autostart/quillon.desktop"); }

    LogCapture logs;
    HostHarness host;
    // Declared after the host so that it is destroyed first: the notifier it owns was built with
    // the host's library.
    Container container{Environment::dev};
    std::shared_ptr<FakeTaskClock> clock = std::make_shared<FakeTaskClock>();
};

TEST_F(AutoStartTest, SwitchingOnAndOffWritesAndRemovesTheAutostartEntry) {
    EXPECT_EQ(await(notifier().future()), false);
    EXPECT_TRUE(logs.lines(LoggerLevel::info).contains("AutoStartNotifier: auto start is [Disabled]"));
    await(notifier().enable());
    EXPECT_EQ(value(), true);
    EXPECT_TRUE(QFile::exists(entry()));
    // Enabling what is on asks and changes nothing.
    await(notifier().enable());
    EXPECT_TRUE(QFile::exists(entry()));
    await(notifier().disable());
    EXPECT_EQ(value(), false);
    EXPECT_FALSE(QFile::exists(entry()));
}

TEST_F(AutoStartTest, TheSwitchShowsTheTrueStateEvery900Seconds) {
    EXPECT_EQ(await(notifier().future()), false);
    // Registered behind the application's back.
    ASSERT_TRUE(LaunchAtLoginEntry(host.home.file("config/autostart"), "/usr/bin/quillon")
                    .setRegistered(true));
    // One second short of the period: the entry written from outside must not show yet. The next
    // advance makes it 899 + 1 = 900 and brings the new query.
    clock->advance(899s);
    EXPECT_EQ(value(), false);
    clock->advance(1s);
    EXPECT_EQ(value(), true);
    QFile::remove(entry());
    clock->advance(900s);
    EXPECT_EQ(value(), false);
}

TEST_F(AutoStartTest, AFailedSwitchReachesTheCallerAndKeepsTheValue) {
    EXPECT_EQ(await(notifier().future()), false);
    QDir().mkpath(host.home.file("config"));
    // A plain file now stands where the autostart folder would be, so no entry can be created
    // below it and enabling has to fail.
    QFile blocker(host.home.file("config/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(await(notifier().enable()), FailureException);
    EXPECT_EQ(value(), false);
}

TEST(AutoStartClientTest, AQueryWithoutAnAnswerFailsTheBuild) {
    HostHarness host;
    // A host whose query answers nothing.
    platform::MethodChannel(host.host->window().engineView().messenger(),
                            LaunchAtLoginChannel::name())
        .setMethodCallHandler([](const platform::MethodCall&, platform::MethodResult result) {
            // A success without a value: the call itself works, yet the client has no state to
            // read from it.
            result.success();
        });
    Container container{Environment::dev};
    container.overrideWith<AutoStartNotifier>([&](Container& c) {
        return std::make_unique<AutoStartNotifier>(
            c, std::make_shared<LaunchAtLoginChannelClient>(host.library));
    });
    const auto built = await(container.get<AutoStartNotifier>().future());
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().toString(), "the launch at login query returned no answer");
}

}  // namespace
}  // namespace quillon::test
