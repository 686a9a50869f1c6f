#pragma once

#include "app/core/haptic/recorded_impacts.hpp"
#include "app/features/settings/settings_fixture.hpp"
#include "core/analytics/analytics_controller.hpp"
#include "core/analytics/offline_crash_reporter.hpp"
#include "core/haptic/haptic_service.hpp"
#include "core/utils/wakeup.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "features/connection/data/connection_repository.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/settings/data/config_options.hpp"
#include "pelmarkcore/init_signal.hpp"

#include <deque>

namespace quillon::test {

using Status = ConnectionStatus;

// One scripted repository operation: what it yields or raises, an optional
// gate it waits at, and the statuses the engine reports after a success.
struct Script {
    // Returned as the operation's failed result. It is looked at after raises, so raises wins when
    // both are set.
    std::optional<Failure> fails;
    // Thrown as a FailureException instead of being returned, for errors that bypass the result.
    std::optional<Failure> raises;
    // Null means the operation does not wait.
    std::shared_ptr<Wakeup> gate;
    std::vector<Status> thenReports;
    // Counted before the gate, so a test can wait for the count to learn that an operation has
    // begun and is being held.
    int calls = 0;
};

class FakeConnectionRepository : public ConnectionRepository {
public:
    using ConnectionRepository::ConnectionRepository;

    // The id is noted before the script plays, so an attempt that fails or waits is recorded too.
    FallibleFlow<void> connect(ProfileEntity profile) override {
        connected.push_back(profile.id());
        return play(connectScript);
    }
    FallibleFlow<void> reconnect(ProfileEntity profile) override {
        reconnected.push_back(profile.id());
        return play(reconnectScript);
    }
    FallibleFlow<void> disconnect() override { return play(disconnectScript); }

    // Sends the current status at once to a new listener, if one is set. While current is empty
    // the listener gets nothing, which keeps the notifier loading.
    Stream<Status> watchConnectionStatus() override {
        return Stream<Status>([this](StreamSink<Status> sink) {
            ++listens;
            m_sinks->push_back(sink);
            if (current && sink.data) sink.data(*current);
            // The container outlives the fake: the sinks are shared.
            const auto index = m_sinks->size() - 1;
            // Cancelling blanks the slot instead of erasing it. Erasing would shift later sinks
            // and make the indexes held by their subscriptions point at the wrong ones.
            return Subscription([sinks = m_sinks, index] { (*sinks)[index] = {}; });
        });
    }
    std::optional<SingboxConfigOption> lastAppliedOptions() const override { return lastApplied; }

    // Stores the status before sending it, so a listener that subscribes later starts from the
    // latest one.
    void report(const Status& status) {
        current = status;
        for (const auto& sink : *m_sinks)
            if (sink.data) sink.data(status);
    }

    // By default a connect passes through connecting to connected, and the disconnect script below
    // does the same towards disconnected. The reconnect script is empty: it succeeds without
    // reporting a status.
    Script connectScript = reporting({Status::Connecting{}, Status::Connected{}});
    Script reconnectScript;
    Script disconnectScript = reporting({Status::Disconnecting{}, Status::Disconnected{}});
    std::optional<Status> current;
    std::optional<SingboxConfigOption> lastApplied;
    QStringList connected;
    QStringList reconnected;
    int listens = 0;

private:
    static Script reporting(std::vector<Status> statuses) {
        Script script;
        script.thenReports = std::move(statuses);
        return script;
    }

    // Reads its script before the gate: a failing operation may end after
    // the container and this fake went.
    FallibleFlow<void> play(Script& script) {
        ++script.calls;
        // The copy also holds its own share of the gate, so a test may reset or replace the script
        // while this call waits. Changes made to the script after this point affect later calls
        // only.
        const Script plan = script;
        if (plan.gate) co_await *plan.gate;
        if (plan.raises) throw FailureException(*plan.raises);
        if (plan.fails) co_return fail(*plan.fails);
        // Only the success path uses the fake again after the wait, so an operation held past the
        // container's end must be scripted to fail or raise.
        for (const auto& status : plan.thenReports) report(status);
        co_return Result<void>();
    }

    // Shared with the cancel functions of the subscriptions, which may run after this fake is
    // destroyed.
    std::shared_ptr<std::vector<StreamSink<Status>>> m_sinks =
        std::make_shared<std::vector<StreamSink<Status>>>();
};

// Notes each forced or plain recheck; may raise instead.
class FakeSubscriptionNotifier : public SubscriptionNotifier {
public:
    using SubscriptionNotifier::SubscriptionNotifier;
    // The call is noted first, so a recheck that raises or waits still counts. After the wait
    // nothing of this object is read, which lets a held recheck end after its container.
    Flow<> recheck(bool forceImport) override {
        rechecks.push_back(forceImport);
        if (raises) throw FailureException(*raises);
        if (const auto wait = gate) co_await *wait;
    }
    std::vector<bool> rechecks;
    std::optional<Failure> raises;
    // Each recheck waits here while set.
    std::shared_ptr<Wakeup> gate;

protected:
    // Both hooks are empty so that the real notifier's own start and rebuild work does not run in
    // these tests.
    void created() override {}
    void rebuild() override {}
};

// The active profile as the test sets it; every reload reads it again,
// unless `answersReloads` is false: then only the first listen is answered,
// as by a database that stops answering.
struct ProfileFeed {
    using Event = Result<std::optional<ProfileEntity>>;
    // With a listener the event arrives at once; without one it is kept in current for the next
    // listen. Assigning current directly changes what a reload reads without telling the present
    // listener.
    void set(Event event) {
        current = event;
        if (sink.data) sink.data(event);
    }
    // Starts as a successful answer with no profile, which is different from an error.
    Event current = std::optional<ProfileEntity>();
    bool answersReloads = true;
    // Holds the latest listener only; a new listen replaces it.
    StreamSink<Event> sink;
    int listens = 0;
};

class FakeActiveProfile : public ActiveProfile {
public:
    FakeActiveProfile(Container& c, std::shared_ptr<ProfileFeed> feed)
        : ActiveProfile(c), m_feed(std::move(feed)) {}

protected:
    Stream<ProfileFeed::Event> source() override {
        // The feed is captured instead of this, so the stream and its subscription do not depend
        // on the holder's lifetime.
        return Stream<ProfileFeed::Event>([feed = m_feed](StreamSink<ProfileFeed::Event> sink) {
            feed->sink = sink;
            // The increment stands first in the condition, so each listen is counted whether or
            // not it is answered. With answersReloads false, listen 1 gets the current event and
            // listen 2 gets none until a test calls set.
            if ((++feed->listens == 1 || feed->answersReloads) && sink.data) sink.data(feed->current);
            return Subscription([feed] { feed->sink = {}; });
        });
    }

private:
    std::shared_ptr<ProfileFeed> m_feed;
};

// Notes each alert; while `holdOpen` is set an alert stays open until fired.
struct RecordedDialogs : DialogPresenter {
    QCoro::Task<> showAlert(std::optional<QString> title, QString body) override {
        alerts.emplace_back(std::move(title), std::move(body));
        // A local share of the gate keeps it alive while the alert is open, even if the test
        // replaces holdOpen.
        const auto gate = holdOpen;
        if (gate) co_await *gate;
    }
    QCoro::Task<bool> showWarpLicense() override { co_return false; }
    std::vector<std::pair<std::optional<QString>, QString>> alerts;
    std::shared_ptr<Wakeup> holdOpen;
};

inline ProfileEntity localProfile(const QString& id, const QString& name = "Home") {
    LocalProfileEntity profile;
    profile.id = id;
    profile.active = true;
    profile.name = name;
    return profile;
}

// The connection state over a scripted repository, subscription and active
// profile, with recorded dialogs, haptics and crash reports.
class ConnectionFixture : public SettingsFixture {
protected:
    // The shared members at the end of the class are already initialised when this body runs, so
    // the factories can copy them. Each factory holds its own share and not a reference to the
    // fixture.
    ConnectionFixture() : SettingsFixture(ConfigOptions::secretKeys()) {
        container.overrideWith<ConnectionRepository>(
            [](Container& c) { return std::make_unique<FakeConnectionRepository>(c); });
        container.overrideWith<SubscriptionNotifier>(
            [](Container& c) { return std::make_unique<FakeSubscriptionNotifier>(c); });
        container.overrideWith<ActiveProfile>([feed = profiles](Container& c) {
            return std::make_unique<FakeActiveProfile>(c, feed);
        });
        container.overrideWith<HapticService>([impacts = haptics](Container& c) {
            return std::make_unique<HapticService>(c, impacts);
        });
        container.overrideWith<AnalyticsController>(
            [r = reporter](Container& c) { return std::make_unique<AnalyticsController>(c, r); });
    }

    void SetUp() override {
        openStores();
        container.get<DialogNotifier>().setPresenter(dialogs);
        profiles->current = std::optional(localProfile("p1"));
    }

    // The cast is valid because the constructor overrides this type with the fake. The reference
    // ends with the container, as does the one from subscription().
    FakeConnectionRepository& repository() {
        return static_cast<FakeConnectionRepository&>(container.get<ConnectionRepository>());
    }
    FakeSubscriptionNotifier& subscription() {
        return static_cast<FakeSubscriptionNotifier&>(container.get<SubscriptionNotifier>());
    }
    ConnectionNotifier& notifier() { return connectionNotifierProvider(container); }

    // The holder, once it shows the status the engine reports first.
    ConnectionNotifier& startedAt(const Status& status) {
        repository().current = status;
        auto& n = notifier();
        // A function that returns a value cannot use ASSERT_TRUE, so a timeout is recorded here
        // and the test goes on.
        EXPECT_TRUE(spinUntil([&] { return !n.state().isLoading(); }));
        return n;
    }
    // Presses the switch and lets what it started run.
    void press() {
        await(notifier().toggleConnection());
        spin();
    }
    // False while there is no value, so a loading notifier matches no status.
    bool shows(const Status& status) {
        const auto& s = notifier().state();
        return s.hasValue() && s.value() == status;
    }
    std::optional<Failure> failure() {
        const auto& s = notifier().state();
        return s.hasError() ? std::optional(s.error()) : std::nullopt;
    }
    std::optional<platform::StoredValue> startedByUser() const { return stored("started_by_user"); }

    std::shared_ptr<ProfileFeed> profiles = std::make_shared<ProfileFeed>();
    std::shared_ptr<RecordedImpacts> haptics = std::make_shared<RecordedImpacts>();
    std::shared_ptr<RecordedDialogs> dialogs = std::make_shared<RecordedDialogs>();
    std::shared_ptr<OfflineCrashReporter> reporter = std::make_shared<OfflineCrashReporter>();
};

}  // namespace quillon::test
