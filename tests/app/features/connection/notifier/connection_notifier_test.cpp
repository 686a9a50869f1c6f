/*
 * Drives the connection notifier from switch press to final state, against the scripted fakes of
 * the fixture. A press refreshes the subscription, reloads the active profile and connects it, and
 * the statuses reported by the fake engine come back as the notifier's state. Tests hold one of
 * these steps at a gate to look at the state in between, then fire it and wait for the result. The
 * later tests cover failures that are returned, errors that are raised, and flows that outlive
 * their container.
 */
#include "connection_fixture.hpp"

#include "core/http_client/tunnel_routes.hpp"
#include "support/freed_memory.hpp"

namespace quillon::test {
namespace {

using Impacts = std::vector<HapticImpact>;
using Alert = std::pair<std::optional<QString>, QString>;

// The refusal used where a test needs some failed connect and its wording does not matter.
const Failure kDeviceLimit =
    ConnectionFailure(BackgroundCoreNotAvailable{"device_limit_exceeded: Two devices are online"});

using ConnectionNotifierTest = ConnectionFixture;

// Statuses that no press asked for must still reach the state, the log and the stored choice. Here
// the engine stops by itself with a failure.
TEST_F(ConnectionNotifierTest, FollowsTheEngineAndLogsEachStatus) {
    auto& n = startedAt(Status::Disconnected{});
    EXPECT_TRUE(shows(Status::Disconnected{}));

    const auto refused = ConnectionFailure(InvalidConfig{"bad outbound"});
    repository().report(Status::Disconnected{refused});
    EXPECT_TRUE(shows(Status::Disconnected{refused}));
    spin();
    // A stop with a failure means the user's choice no longer holds.
    EXPECT_EQ(startedByUser(), platform::StoredValue(false));
    EXPECT_TRUE(logs.lines(LoggerLevel::info)
                    .contains("ConnectionNotifier: connection status: CONNECTION FAILURE: "
                              "ConnectionFailure.invalidConfig(message: bad outbound)"));
    // A stop reported by the engine stays a value that carries its failure, hence AsyncData; it is
    // not the notifier's error state.
    EXPECT_EQ(n.describeState(),
              "AsyncData(ConnectionStatus.disconnected(connectionFailure: "
              "ConnectionFailure.invalidConfig(message: bad outbound)))");
}

// No status is set on the fake repository, so its stream stays silent and the notifier keeps
// loading. The press must then end before the refresh and before the haptic impact.
TEST_F(ConnectionNotifierTest, APressWhileLoadingDoesNothing) {
    auto& n = notifier();
    ASSERT_TRUE(n.state().isLoading());
    press();
    EXPECT_TRUE(n.state().isLoading());
    EXPECT_TRUE(subscription().rechecks.empty());
    EXPECT_TRUE(haptics->impacts.empty());
}

TEST_F(ConnectionNotifierTest, TwoQuickPressesStartOneAttempt) {
    startedAt(Status::Disconnected{});
    repository().connectScript.gate = Wakeup::make();
    // Both presses start before either is awaited, so the second may come before the first has
    // changed the state.
    auto first = notifier().toggleConnection();
    auto second = notifier().toggleConnection();
    await(std::move(first));
    await(std::move(second));
    // The presses have returned although the connect is still held at its gate, so the attempt
    // runs on without them and has to be waited for.
    ASSERT_TRUE(spinUntil([&] { return repository().connectScript.calls == 1; }));
    spin();
    // The fake reports nothing until its gate opens, so this status was set by the notifier
    // itself.
    EXPECT_TRUE(shows(Status::Connecting{}));
    // One entry for one refresh, and true because a press forces the import.
    EXPECT_EQ(subscription().rechecks, std::vector{true});
    EXPECT_EQ(repository().connectScript.calls, 1);
    // Ignored by the switch, or by the attempt's guard when the state had
    // not moved yet.
    const QStringList lines = logs.lines();
    EXPECT_TRUE(lines.contains("Warning ConnectionNotifier: switching status, debounce") ||
                lines.contains("Debug ConnectionNotifier: connect called while another "
                               "connect/disconnect is still running, ignoring"))
        << lines.join('\n').toStdString();
    // The light impact belongs to the accepted press; the ignored one gives none.
    EXPECT_EQ(haptics->impacts, Impacts{HapticImpact::light});
    EXPECT_EQ(startedByUser(), platform::StoredValue(true));

    repository().connectScript.gate->fire();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    EXPECT_EQ(repository().connected, QStringList{"p1"});
}

// Two separate guards are at work: the switch looks at the state, while the attempt remembers that
// it is still running. Reporting a stop in the middle of an attempt gets past the first, so only
// the second can refuse the press.
TEST_F(ConnectionNotifierTest, OneConnectAttemptAtATimeEvenWhenTheStateMovesOn) {
    startedAt(Status::Disconnected{});
    repository().connectScript.gate = Wakeup::make();
    press();
    ASSERT_TRUE(spinUntil([&] { return repository().connectScript.calls == 1; }));
    // The engine reports a stop while the attempt still runs: the switch is
    // free again, but the attempt is not.
    repository().report(Status::Disconnected{});
    press();
    // Leaves time for a wrongly started second connect to show up in the count before it is
    // checked.
    spin(std::chrono::milliseconds(20));
    EXPECT_EQ(repository().connectScript.calls, 1);
    EXPECT_TRUE(logs.lines(LoggerLevel::debug)
                    .contains("ConnectionNotifier: connect called while another "
                              "connect/disconnect is still running, ignoring"));

    // Once it ended, a press starts a new one.
    repository().connectScript.gate->fire();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    // Without a gate the next attempt does not wait. The stop reported after it makes the
    // following press a connect and not a disconnect.
    repository().connectScript.gate.reset();
    repository().report(Status::Disconnected{});
    press();
    EXPECT_TRUE(spinUntil([&] { return repository().connectScript.calls == 2; }));
}

// While connecting or disconnecting, a press does nothing at all: no refresh, no disconnect and no
// impact.
TEST_F(ConnectionNotifierTest, PressesWhileSwitchingAreIgnored) {
    startedAt(Status::Connecting{});
    press();
    EXPECT_TRUE(shows(Status::Connecting{}));
    repository().report(Status::Disconnecting{});
    press();
    EXPECT_TRUE(shows(Status::Disconnecting{}));
    EXPECT_TRUE(subscription().rechecks.empty());
    EXPECT_EQ(repository().disconnectScript.calls, 0);
    EXPECT_TRUE(haptics->impacts.empty());
}

// The refresh still runs, since it could bring a profile. The search for one comes after it, and
// finding none is no failure: no alert opens and the state returns to disconnected.
TEST_F(ConnectionNotifierTest, WithoutAProfileAfterTheRefreshItStaysDisconnected) {
    profiles->current = std::optional<ProfileEntity>();
    startedAt(Status::Disconnected{});
    press();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Disconnected{}); }));
    EXPECT_EQ(subscription().rechecks, std::vector{true});
    EXPECT_EQ(repository().connectScript.calls, 0);
    EXPECT_TRUE(dialogs->alerts.empty());
    EXPECT_TRUE(logs.lines(LoggerLevel::info)
                    .contains("ConnectionNotifier: no active profile, not connecting"));
}

// The profile id may change during the refresh, so the attempt must not use the one it knew
// before.
TEST_F(ConnectionNotifierTest, TheAttemptConnectsTheProfileReloadedAfterTheRefresh) {
    startedAt(Status::Disconnected{});
    // The next assignment goes around set, so the listener is not told and only a new listen can
    // find "managed". The growing count shows that the reload took place.
    const int listens = profiles->listens;
    // The refresh imported the managed profile again under a new id.
    profiles->current = std::optional(localProfile("managed"));
    press();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    EXPECT_GT(profiles->listens, listens);
    EXPECT_EQ(repository().connected, QStringList{"managed"});
    EXPECT_TRUE(repository().reconnected.isEmpty());
}

// While the alert about a refused connect is open, the state stays connecting and the stored
// choice stays true. Closing it turns the refusal into the error state and stores false. The two
// cases cover a message sent by the service and the default text used without one.
TEST_F(ConnectionNotifierTest, ARefusedConnectIsShownThenBecomesTheState) {
    struct Case {
        const char* name;
        QString message;
        Alert alert;
    } cases[] = {
        {"with the service's message",
         "device_limit_exceeded: Two devices are online",
         {QStringLiteral(u"Лимит устройств исчерпан"), "Two devices are online"}},
        {"without",
         "device_limit_exceeded:",
         {QStringLiteral(u"Лимит устройств исчерпан"),
          QStringLiteral(u"По вашему тарифу уже подключено максимальное количество "
                         u"одновременно подключенных устройств.")}},
    };
    startedAt(Status::Disconnected{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refusal = ConnectionFailure(BackgroundCoreNotAvailable{c.message});
        repository().connectScript.fails = refusal;
        dialogs->alerts.clear();
        // Each round needs a fresh gate, as the one before has been fired.
        dialogs->holdOpen = Wakeup::make();
        press();
        ASSERT_TRUE(spinUntil([&] { return !dialogs->alerts.empty(); }));
        EXPECT_EQ(dialogs->alerts, std::vector{c.alert});
        // Still connecting while the alert is open.
        EXPECT_TRUE(shows(Status::Connecting{}));
        EXPECT_EQ(startedByUser(), platform::StoredValue(true));

        dialogs->holdOpen->fire();
        ASSERT_TRUE(spinUntil([&] { return failure().has_value(); }));
        EXPECT_EQ(*failure(), Failure(refusal));
        EXPECT_EQ(startedByUser(), platform::StoredValue(false));
        EXPECT_TRUE(
            logs.lines(LoggerLevel::warning).contains("ConnectionNotifier: error connecting"));
        EXPECT_TRUE(
            logs.lines(LoggerLevel::warning).contains("ConnectionNotifier: " + refusal.toString()));
        // From the error state a press tries again.
        repository().report(Status::Disconnected{});
    }
    // One connect for each of the two cases; returning to disconnected by a report starts none.
    EXPECT_EQ(repository().connectScript.calls, 2);
}

// Nothing is reported between the two presses, so the second one really starts from the error
// state.
TEST_F(ConnectionNotifierTest, APressInTheErrorStateTriesAgain) {
    startedAt(Status::Disconnected{});
    repository().connectScript.fails = kDeviceLimit;
    press();
    ASSERT_TRUE(spinUntil([&] { return failure().has_value(); }));
    // Drops the impacts of the failed attempt, so that the check below sees just the retry: light
    // for the press, heavy for the connection coming up.
    haptics->impacts.clear();

    repository().connectScript.fails.reset();
    press();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    EXPECT_EQ(haptics->impacts, (Impacts{HapticImpact::light, HapticImpact::heavy}));
}

// Both failures are of the unexpected kind and differ only in their text. The one that begins with
// "panic" is recorded as an event, while "no route" is shown to the user and goes no further.
TEST_F(ConnectionNotifierTest, APanicReachesTheCrashReporter) {
    auto& analytics = container.get<AnalyticsController>();
    // Crash reports go through the analytics controller, so it has to be loaded and enabled before
    // the first failure.
    ASSERT_TRUE(await(analytics.future()));
    ASSERT_TRUE(await(analytics.enableAnalytics()));
    startedAt(Status::Disconnected{});

    const auto calm = ConnectionFailure::unexpected(PlainError{"no route"});
    const auto panic = ConnectionFailure::unexpected(PlainError{"panic: nil map"});
    for (const auto& f : {calm, panic}) {
        repository().connectScript.fails = f;
        press();
        // Compares with this round's failure. At the start of the second round the first failure
        // is still the state, so checking for just any failure could pass too early.
        ASSERT_TRUE(spinUntil([&] { return failure() == Failure(f); }));
    }
    const auto events = reporter->events();
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(events[0].throwable);
    EXPECT_EQ(events[0].throwable->toString(), panic.toString());
}

// The heavy impact marks the change to connected, so a repeated report of the same status adds
// none.
TEST_F(ConnectionNotifierTest, OneHeavyImpactWhenTheConnectionComesUp) {
    startedAt(Status::Disconnected{});
    press();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    repository().report(Status::Connected{});
    spin();
    EXPECT_EQ(haptics->impacts, (Impacts{HapticImpact::light, HapticImpact::heavy}));

    // Disconnecting by the switch: medium, and the choice is stored.
    press();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Disconnected{}); }));
    EXPECT_EQ(haptics->impacts,
              (Impacts{HapticImpact::light, HapticImpact::heavy, HapticImpact::medium}));
    EXPECT_EQ(startedByUser(), platform::StoredValue(false));
    EXPECT_EQ(repository().disconnectScript.calls, 1);
}

// The HTTP clients drop their kept connections on each change.
TEST_F(ConnectionNotifierTest, TheTunnelsRoutesFollowTheConnection) {
    startedAt(Status::Disconnected{});
    auto& routes = container.get<TunnelRoutes>();
    // Collects the route state at every change signal, so repeated signals would show up as extra
    // entries.
    std::vector<bool> published;
    QObject::connect(&routes, &Holder::changed, &routes,
                     [&] { published.push_back(routes.state()); });
    press();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    repository().report(Status::Connected{});
    press();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Disconnected{}); }));
    // The engine reports connected twice and disconnected twice, the last time with a failure. For
    // the routes these are one change each way, so the list is true, false.
    repository().report(Status::Disconnected{ConnectionFailure(InvalidConfig{"bad outbound"})});
    spin();
    EXPECT_EQ(published, (std::vector<bool>{true, false}));
}

// A restart makes the notifier drop its subscription and listen again, and the fake answers with
// its current status. Since the state is connected before and after, the listen count going from 1
// to 2 is what shows the rebuild.
TEST_F(ConnectionNotifierTest, ARestartedCoreRebuildsTheStateFromTheEngine) {
    startedAt(Status::Connected{});
    const auto [signal, keep] = container.watch<CoreRestartSignal>();
    ASSERT_EQ(repository().listens, 1);
    signal->restart();
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
    EXPECT_EQ(repository().listens, 2);
    // Coming back to the state it had is no new connection.
    EXPECT_TRUE(haptics->impacts.empty());
}

// Goes through the changes of the active profile in order: an update, a replacement, a reload, a
// removal, and changes while disconnected. The id decides whether a profile is the same, so a new
// name for "p1" must not interrupt the connection.
TEST_F(ConnectionNotifierTest, FollowsTheActiveProfileOnlyWhileConnected) {
    startedAt(Status::Connected{});
    auto& active = container.get<ActiveProfile>();
    // The first profile has to be loaded before the changes begin, so that "p2" is seen as a
    // replacement of "p1".
    ASSERT_TRUE(spinUntil([&] { return !active.state().isLoading(); }));

    // The same profile updated: nothing.
    profiles->set(std::optional(localProfile("p1", "Renamed")));
    spin();
    EXPECT_TRUE(repository().reconnected.isEmpty());

    // Replaced: one reconnect with the new profile.
    profiles->set(std::optional(localProfile("p2")));
    ASSERT_TRUE(spinUntil([&] { return repository().reconnectScript.calls == 1; }));
    spin();
    EXPECT_EQ(repository().reconnected, QStringList{"p2"});
    EXPECT_EQ(startedByUser(), platform::StoredValue(true));
    EXPECT_TRUE(logs.lines(LoggerLevel::info)
                    .contains("ConnectionNotifier: active profile changed, reconnecting"));

    // A reload passes through loading without looking like a removal.
    active.invalidate();
    // Lets the reload finish before the count is read; a disconnect started by the loading state
    // would be counted by then.
    spin();
    EXPECT_EQ(repository().disconnectScript.calls, 0);

    // Removed: disconnect.
    profiles->set(std::optional<ProfileEntity>());
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Disconnected{}); }));
    EXPECT_EQ(repository().disconnectScript.calls, 1);

    // While disconnected nothing follows.
    profiles->set(std::optional(localProfile("p3")));
    profiles->set(std::optional(localProfile("p4")));
    spin();
    // Neither "p3" nor "p4" was taken up, so the list still holds the one reconnect made while
    // connected.
    EXPECT_EQ(repository().reconnected, QStringList{"p2"});
    EXPECT_EQ(repository().disconnectScript.calls, 1);
}

// The order is the reverse of a refused connect: there the state waits for the alert to close,
// here the failure is already the state while the alert is open.
TEST_F(ConnectionNotifierTest, AFailedReconnectBecomesTheStateBeforeItsAlert) {
    startedAt(Status::Connected{});
    const auto refusal = ConnectionFailure(BackgroundCoreNotAvailable{"vpn_preflight_failed:"});
    repository().reconnectScript.fails = refusal;
    dialogs->holdOpen = Wakeup::make();
    std::optional<ProfileEntity> replacement = localProfile("p2");
    // Not awaited yet, because the flow does not end before the alert is closed further down.
    auto run = notifier().reconnect(replacement);
    ASSERT_TRUE(spinUntil([&] { return !dialogs->alerts.empty(); }));
    EXPECT_EQ(*failure(), Failure(refusal));
    EXPECT_EQ(dialogs->alerts,
              (std::vector<Alert>{{QStringLiteral(u"Не удалось проверить доступ"),
                                   QStringLiteral(u"Проверьте подключение к интернету и "
                                                  u"попробуйте ещё раз.")}}));
    dialogs->holdOpen->fire();
    await(std::move(run));
    EXPECT_TRUE(
        logs.lines(LoggerLevel::warning).contains("ConnectionNotifier: error reconnecting"));
}

// Aborting while disconnected, disconnecting or in error must not reach the repository. For the
// other two statuses the default script plays to its end, so the state becomes disconnected.
TEST_F(ConnectionNotifierTest, AbortDisconnectsOnlyAConnectionThatIsUpOrComingUp) {
    struct Case {
        Status status;
        bool disconnects;
    } cases[] = {
        {Status::Disconnected{}, false},
        {Status::Disconnecting{}, false},
        {Status::Connecting{}, true},
        {Status::Connected{}, true},
    };
    auto& n = startedAt(Status::Disconnected{});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.toString().toStdString());
        repository().report(c.status);
        // The count runs on through all rows, so each row is judged by its own difference.
        const int before = repository().disconnectScript.calls;
        await(n.abortConnection());
        EXPECT_EQ(repository().disconnectScript.calls - before, c.disconnects ? 1 : 0);
        EXPECT_TRUE(shows(c.disconnects ? Status(Status::Disconnected{}) : c.status));
    }
    // In error: nothing either.
    repository().connectScript.fails = kDeviceLimit;
    press();
    ASSERT_TRUE(spinUntil([&] { return failure().has_value(); }));
    await(n.abortConnection());
    // The two disconnects come from the connecting and connected rows; the abort in the error
    // state added none.
    EXPECT_EQ(repository().disconnectScript.calls, 2);
    EXPECT_TRUE(failure().has_value());
}

// The press returns while the alert is still held open, so the state and the alert can be checked
// right after it without waiting.
TEST_F(ConnectionNotifierTest, AFailedDisconnectIsShownWithoutWaitingAndBecomesTheState) {
    startedAt(Status::Connected{});
    const auto refused = ConnectionFailure::unexpected(PlainError{"host refused"});
    repository().disconnectScript.fails = refused;
    dialogs->holdOpen = Wakeup::make();
    press();
    EXPECT_EQ(*failure(), Failure(refused));
    EXPECT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_TRUE(
        logs.lines(LoggerLevel::warning).contains("ConnectionNotifier: error disconnecting"));
    // The test ends: no later turn of the loop would close the alert.
    dialogs->holdOpen->fireNow();
}

// Errors raised instead of failures returned must not leave the switch stuck
// in a state where every press is ignored.
TEST_F(ConnectionNotifierTest, AnErrorRaisedOnTheWayEndsInTheErrorState) {
    const Failure broken = PlainError{"channel closed"};
    // Each row breaks one step on the way to a connection: the refresh raises, the profile reload
    // answers with an error, or the connect raises. All three must end alike, with one alert, a
    // stored choice of false and the error kept inside an unexpected connection failure.
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"subscription refresh", [&] { subscription().raises = broken; }},
        {"profile reload", [&] { profiles->current = fail(broken); }},
        {"connect", [&] { repository().connectScript.raises = broken; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the last round arranged before the next begins. The report is needed as
        // well, since it takes the existing notifier out of its error state, which startedAt alone
        // would not do.
        subscription().raises.reset();
        profiles->current = std::optional(localProfile("p1"));
        repository().connectScript.raises.reset();
        repository().report(Status::Disconnected{});
        startedAt(Status::Disconnected{});
        dialogs->alerts.clear();

        c.arrange();
        press();
        ASSERT_TRUE(spinUntil([&] { return failure().has_value(); }));
        const auto* f = failure()->as<ConnectionFailure>();
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->as<UnexpectedConnectionFailure>());
        // The original error must come through unchanged inside the connection failure, not as a
        // text made from it.
        EXPECT_EQ(f->as<UnexpectedConnectionFailure>()->error, broken);
        EXPECT_EQ(dialogs->alerts.size(), 1u);
        EXPECT_EQ(startedByUser(), platform::StoredValue(false));
    }
}

// Unlike a failure returned by the repository, which only becomes the state, a raised error does
// two things: it sets the error state and it is passed on to the caller.
TEST_F(ConnectionNotifierTest, AnErrorRaisedByTheDisconnectEndsInTheErrorStateAndReachesTheCaller) {
    const Failure broken = PlainError{"channel closed"};
    repository().disconnectScript.raises = broken;
    auto& n = startedAt(Status::Connected{});

    // The window's exit and the sign-out learn of it.
    EXPECT_THROW(await(n.abortConnection()), FailureException);
    ASSERT_TRUE(failure().has_value());
    EXPECT_EQ(failure()->as<ConnectionFailure>()->as<UnexpectedConnectionFailure>()->error, broken);

    // So does the switch, and the next press is not ignored.
    repository().report(Status::Connected{});
    EXPECT_THROW(await(n.toggleConnection()), FailureException);
    ASSERT_TRUE(failure().has_value());
    repository().disconnectScript.raises.reset();
    press();
    // From the error state the press starts a connect, so it ends in connected although the press
    // before it was a disconnect.
    ASSERT_TRUE(spinUntil([&] { return shows(Status::Connected{}); }));
}

// Where a flow of the holder waits when its container goes.
enum class Waits { refresh, connect, alert, disconnect, reconnect };

// Runs the same test once for each place where a flow can wait.
class ConnectionGoneTest : public ConnectionFixture, public ::testing::WithParamInterface<Waits> {};

// Holds a flow at one wait, destroys the container, then lets the flow go on. The rest of the flow
// must finish without using the notifier, the repository or any other holder, as they are all gone
// by then.
TEST_P(ConnectionGoneTest, AWaitThatEndsAfterTheContainerWentReadsNothingOfIt) {
    // Declared first, so it is in place before the notifier is created and is destroyed after the
    // other locals.
    const FreedMemoryScribbled scribbled;
    // A panic: its failure path reaches the furthest into the container.
    const Failure panic = ConnectionFailure::unexpected(PlainError{"panic: engine gone"});
    const auto gate = Wakeup::make();
    const Waits waits = GetParam();
    // A toggle disconnects only from a connection that is up, and a reconnect needs one too. The
    // other three waits lie on the way to a connection and start from disconnected.
    const bool up = waits == Waits::disconnect || waits == Waits::reconnect;
    auto& n = startedAt(up ? Status(Status::Connected{}) : Status(Status::Disconnected{}));
    auto& repo = repository();
    auto& refresh = subscription();
    // Stays null for the refresh and the alert, whose waits lie outside the repository's scripts.
    Script* held = nullptr;
    switch (waits) {
        case Waits::refresh:
            refresh.gate = gate;
            break;
        case Waits::connect:
            held = &repo.connectScript;
            break;
        case Waits::alert:
            // This connect fails at once, without a gate of its own, so that the flow reaches the
            // alert and waits there.
            repo.connectScript.fails = panic;
            dialogs->holdOpen = gate;
            break;
        case Waits::disconnect:
            held = &repo.disconnectScript;
            break;
        case Waits::reconnect:
            held = &repo.reconnectScript;
            break;
    }
    if (held) {
        held->gate = gate;
        // The failure makes the resumed operation end without reporting a status, since the fake
        // repository that would report it is destroyed by then.
        held->fails = panic;
    }
    // The switch has no way to a reconnect, so that flow is started directly.
    auto flow = waits == Waits::reconnect ? n.reconnect(localProfile("p2")) : n.toggleConnection();
    // The container may go only once the flow has reached its wait. A held script shows this by
    // its call count, the refresh by its noted recheck, and the alert by being open.
    ASSERT_TRUE(spinUntil([&] {
        if (held) return held->calls == 1;
        return waits == Waits::refresh ? refresh.rechecks.size() == 1 : !dialogs->alerts.empty();
    }));

    // The order matters: the container is destroyed while the flow still waits, and the gate is
    // fired afterwards, so everything behind the wait runs without it. The references taken above
    // are invalid from here on.
    ownedContainer.reset();
    gate->fire();
    await(std::move(flow));
    // A toggle can return before its connect attempt has ended, so awaiting the flow is not
    // enough; these turns of the loop let the rest run out.
    spin(std::chrono::milliseconds(10));
    // The one alert was opened before the container went. In the other cases the panic or the end
    // of the refresh comes too late to open any.
    EXPECT_EQ(dialogs->alerts.size(), waits == Waits::alert ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Waits, ConnectionGoneTest,
                         ::testing::Values(Waits::refresh, Waits::connect, Waits::alert,
                                           Waits::disconnect, Waits::reconnect),
                         [](const auto& info) {
                             // Gives each instance a readable name in the test report. GoogleTest
                             // accepts only letters, digits and underscores here, and the names
                             // must be unique, so a new wait needs its own entry.
                             switch (info.param) {
                                 case Waits::refresh: return "Refresh";
                                 case Waits::connect: return "Connect";
                                 case Waits::alert: return "Alert";
                                 case Waits::disconnect: return "Disconnect";
                                 case Waits::reconnect: return "Reconnect";
                             }
                             // Reached by no listed wait; it gives the function a result on every
                             // path.
                             return "";
                         });

}  // namespace
}  // namespace quillon::test
