/*
 * Checks how two notifiers follow the connection: one reduces its status to a yes or no, the other
 * reconnects when an engine option changes. The tests report statuses on a scripted repository or
 * update the mixed port, spin the event loop so the notifiers can react, then read call counters.
 * The reaction gets its time from a fake clock handed in through the container, so a test must
 * both advance that clock and spin.
 */
#include "app/core/utils/fake_task_clock.hpp"
#include "connection_fixture.hpp"
#include "features/connection/notifier/service_running.hpp"
#include "features/settings/notifier/config_option_notifier.hpp"
#include "features/settings/notifier/singbox_config_options_notifier.hpp"
#include "support/freed_memory.hpp"

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

using ServiceRunningTest = ConnectionFixture;

TEST_F(ServiceRunningTest, TrueExactlyWhileConnectedAndToldOnlyOnChange) {
    startedAt(Status::Disconnected{});
    auto& running = serviceRunningProvider(container);
    int told = 0;
    QObject::connect(&running, &Holder::changed, [&] { ++told; });
    ASSERT_TRUE(spinUntil([&] { return running.state().hasValue(); }));
    EXPECT_FALSE(running.state().value());
    // Whatever was told while the first value loaded is dropped, so the table counts from zero.
    told = 0;

    const auto refused = ConnectionFailure::unexpected(PlainError{"host refused"});
    struct Step {
        const char* name;
        std::function<void()> act;
        bool answer;
        // A running total, not a count per step: "connected again" and "reloading" stay at 1
        // because the answer stays true.
        int told;
    } steps[] = {
        {"connecting", [&] { repository().report(Status::Connecting{}); }, false, 0},
        {"connected", [&] { repository().report(Status::Connected{}); }, true, 1},
        {"connected again", [&] { repository().report(Status::Connected{}); }, true, 1},
        {"reloading", [&] { container.get<CoreRestartSignal>().restart(); }, true, 1},
        {"disconnecting", [&] { repository().report(Status::Disconnecting{}); }, false, 2},
        {"disconnected", [&] { repository().report(Status::Disconnected{}); }, false, 2},
        {"connected", [&] { repository().report(Status::Connected{}); }, true, 3},
        {"failed",
         [&] {
             // The step before left the connection up, so this press asks for a disconnect. Its
             // failure puts an error in the connection state, which must read as not running.
             repository().disconnectScript.fails = refused;
             press();
         },
         false, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        spin(20ms);
        ASSERT_TRUE(running.state().hasValue());
        EXPECT_EQ(running.state().value(), step.answer);
        EXPECT_EQ(told, step.told);
    }
    EXPECT_TRUE(notifier().state().hasError());
}

// The reaction to option changes, with time moved by hand.
class OptionChangeTest : public ConnectionFixture {
protected:
    OptionChangeTest() {
        // The init capture copies the shared pointer, so the notifier and the test hold the same
        // clock. The member is declared further down but is still initialised before this body
        // runs.
        container.overrideWith<ConfigOptionNotifier>([clock = clock](Container& c) {
            return std::make_unique<ConfigOptionNotifier>(c, clock);
        });
    }

    ConfigOptionNotifier& reaction() {
        auto& r = configOptionNotifierProvider(container);
        spin(20ms);
        return r;
    }
    void changePort(int port) {
        await(ConfigOptions::mixedPort().get(container).update(port));
        // The update is stored by now; the spin gives the reaction its turn before the caller
        // counts.
        spin(20ms);
    }
    int reconnects() { return repository().reconnectScript.calls; }

    std::shared_ptr<FakeTaskClock> clock = std::make_shared<FakeTaskClock>();
};

TEST_F(OptionChangeTest, ReconnectsOnceForChangesCloseTogetherAndNotForWhatTheEngineHas) {
    startedAt(Status::Connected{});
    const auto applied = ConfigOptions::singboxConfigOptions(container).state();
    repository().lastApplied = applied;
    auto& r = reaction();

    changePort(3000);
    EXPECT_EQ(reconnects(), 1);
    EXPECT_EQ(repository().reconnected, QStringList{"p1"});

    // Only 50ms after the first reconnect, so 3001 must not cause another one.
    clock->advance(50ms);
    changePort(3001);
    EXPECT_EQ(reconnects(), 1);

    // Now 150ms after the first reconnect. The count staying at 1 also shows that 3001 is not made
    // up for later.
    clock->advance(100ms);
    changePort(applied.mixedPort);  // what the engine runs with already
    EXPECT_EQ(reconnects(), 1);
    // The clock has not moved since the ignored change, so a change that causes no reconnect must
    // not hold back the next one.
    changePort(3002);
    EXPECT_EQ(reconnects(), 2);
    EXPECT_FALSE(r.state());
}

TEST_F(OptionChangeTest, NothingWhileDisconnected) {
    startedAt(Status::Disconnected{});
    repository().lastApplied = ConfigOptions::singboxConfigOptions(container).state();
    reaction();
    changePort(3000);

    // Nor once the connection went down after being up.
    repository().report(Status::Connected{});
    // Lets the reaction see Connected before the next report replaces it.
    spin(20ms);
    repository().report(Status::Disconnected{});
    spin(20ms);
    // Moves well past the spacing between reconnects, so the zero below comes from the status and
    // not from the timing.
    clock->advance(1s);
    changePort(3001);
    EXPECT_EQ(reconnects(), 0);
    EXPECT_EQ(repository().disconnectScript.calls, 0);
    EXPECT_EQ(repository().connectScript.calls, 0);
}

TEST_F(OptionChangeTest, BeforeAnyDocumentWasAppliedTheSwitchIsPressedTwice) {
    // Unlike the tests above, lastApplied is left unset here, which leads to a disconnect followed
    // by a connect instead of a reconnect call.
    startedAt(Status::Connected{});
    reaction();
    changePort(3000);
    ASSERT_TRUE(spinUntil([&] { return repository().connectScript.calls == 1; }));
    EXPECT_EQ(repository().disconnectScript.calls, 1);
    EXPECT_EQ(reconnects(), 0);
    EXPECT_TRUE(logs.lines(LoggerLevel::debug)
                    .contains("ConfigOptionNotifier: tun option changed, reconnecting"));
}

TEST_F(OptionChangeTest, TheContainerGoingBetweenTheTwoPressesEndsTheReaction) {
    // Declared first, so it is destroyed after every other local of the test.
    const FreedMemoryScribbled scribbled;
    startedAt(Status::Connected{});
    reaction();
    const auto gate = Wakeup::make();
    // The gate keeps the first press waiting inside its disconnect, so the container can be
    // destroyed in the middle of it.
    repository().disconnectScript.gate = gate;
    repository().disconnectScript.fails = ConnectionFailure::unexpected(PlainError{"host gone"});
    changePort(3000);
    ASSERT_TRUE(spinUntil([&] { return repository().disconnectScript.calls == 1; }));

    ownedContainer.reset();
    gate->fire();
    // The disconnect resumes with a failure after its container is gone; the single impact belongs
    // to the first press, and no alert may follow.
    spin(20ms);
    // The second press never came.
    EXPECT_EQ(haptics->impacts, std::vector{HapticImpact::medium});
    EXPECT_TRUE(dialogs->alerts.empty());
}

}  // namespace
}  // namespace quillon::test
