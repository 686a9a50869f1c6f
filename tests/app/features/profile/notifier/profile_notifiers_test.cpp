// The live profile state: the active profile, the profile list, and the
// update worker's cycles on a clock the test moves by hand.
#include "app/core/utils/fake_task_clock.hpp"
#include "app/features/profile/profile_fixture.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/utils/wakeup.hpp"
#include "features/profile/data/profile_data_mapper.hpp"
#include "features/profile/data/profile_data_source.hpp"
#include "features/profile/data/profile_repository.hpp"
#include "features/profile/model/profile_failure.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/profile/notifier/foreground_profiles_update_notifier.hpp"
#include "features/profile/notifier/profiles_notifier.hpp"
#include "support/freed_memory.hpp"

namespace quillon {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Serves a fixed list and records every refresh it is asked for.
class FakeRepository : public ProfileRepository {
public:
    using ProfileRepository::ProfileRepository;
    using Listing = Result<std::vector<ProfileEntity>>;
    // Unset, a listener is parked in `waitingForList`; a failure set here is delivered like any
    // other listing.
    std::optional<Listing> list;
    // Addresses in call order, noted before the wait and for failing refreshes too, so a test can
    // tell that a refresh has begun.
    QStringList refreshed;
    QStringList failing;  // addresses whose refresh fails
    // The listener while no list is set.
    StreamSink<Listing> waitingForList;
    // Each refresh waits here while set.
    std::shared_ptr<Wakeup> gate;

    FallibleFlow<void> init() override { co_return Result<void>(); }
    // Hands over the listing once, as it is at the moment of listening. Changing `list` later
    // reaches new listeners, not this one, and the sort arguments have no effect. The subscription
    // is empty, so cancelling it leaves a parked sink in place.
    Stream<Listing> watchAll(ProfilesSort, SortMode) override {
        return Stream<Listing>([this](StreamSink<Listing> sink) {
            if (list)
                sink.data(*list);
            else
                waitingForList = sink;
            return Subscription();
        });
    }
    FallibleFlow<void> upsertRemote(QString url, std::optional<UserOverride>) override {
        refreshed << url;
        // Decided before the wait: a change to `failing` while the refresh is held does not alter
        // its outcome.
        const bool fails = failing.contains(url);
        // The local copy keeps the wakeup alive while the coroutine is suspended, even if `gate`
        // is replaced meanwhile.
        if (const auto wait = gate) co_await *wait;
        if (fails) co_return fail(ProfileFailure(ProfileUnexpectedFailure{}));
        co_return Result<void>();
    }
    FallibleFlow<void> addLocal(QString, std::optional<UserOverride>) override {
        co_return Result<void>();
    }
    FallibleFlow<void> validateConfig(QString, QString, std::optional<QString>) override {
        co_return Result<void>();
    }
    FallibleFlow<void> setAsActive(QString) override { co_return Result<void>(); }
    FallibleFlow<void> deleteById(QString, bool) override { co_return Result<void>(); }
};

// The name gives the id and the end of the address: "due" gets the id "due-id", the form the tests
// look for in the log. Without an interval the options stay unset, and the worker leaves such a
// profile alone.
RemoteProfileEntity remote(const QString& name, DateTime lastUpdate,
                           std::optional<Duration> interval) {
    RemoteProfileEntity p;
    p.id = name + QStringLiteral("-id");
    p.name = name;
    p.url = QStringLiteral("https://sub.example/") + name;
    p.lastUpdate = lastUpdate;
    if (interval) p.options = ProfileOptions{*interval};
    return p;
}

class ProfileNotifiersTest : public test::ProfileFixture {
protected:
    // Both overrides are in place before a test asks for either holder. The factories hold copies
    // of the shared pointers because the container belongs to the base class and goes after this
    // class's members.
    ProfileNotifiersTest() {
        container.overrideWith<ProfileRepositoryProvider>(
            [r = repository](Container& c) { return ProfileRepositoryProvider::ready(c, r); });
        container.overrideWith<ForegroundProfilesUpdateNotifier>([c = clock](Container& cc) {
            return std::make_unique<ForegroundProfilesUpdateNotifier>(cc, c);
        });
    }

    // Writes to the real database, which the active profile is read from. The profile list in
    // these tests comes from the fake repository instead.
    void insert(const ProfileEntity& p) {
        ASSERT_TRUE(test::await(
            profileDataSourceProvider(container).insert(ProfileEntityMapper::toInsertEntry(p))));
    }
    void setIntro(bool done) {
        test::await(Preferences::introCompleted().get(container).update(done));
    }
    // Plays an earlier run: the worker reads this key to see when the previous cycle was. The text
    // is ISO 8601 in local time.
    void putStamp(DateTime localTime) {
        ASSERT_TRUE(test::await(
            store->set(QString::fromLatin1(ForegroundProfilesUpdateNotifier::lastCheckKey),
                       localTime.toIso8601String())));
    }
    // Empty when no cycle has stamped yet. Tests compare it with `toLocal()` times, since the
    // clock runs in UTC and the stamp is local.
    std::optional<DateTime> stamp() const {
        const auto value =
            store->get(QString::fromLatin1(ForegroundProfilesUpdateNotifier::lastCheckKey));
        if (!value) return std::nullopt;
        return DateTime::tryParse(std::get<QString>(*value));
    }
    QStringList debugLines() const {
        QStringList out;
        for (const auto& line : logs.lines(LoggerLevel::debug))
            if (line.startsWith(QLatin1String("ForegroundProfilesUpdateNotifier"))) out << line;
        return out;
    }

    std::shared_ptr<test::FakeTaskClock> clock =
        std::make_shared<test::FakeTaskClock>(DateTime::now().toUtc());
    // Deleted, not made by make_shared: its delete marks it going first.
    std::shared_ptr<FakeRepository> repository{new FakeRepository(container)};
};

TEST_F(ProfileNotifiersTest, ActiveProfileFollowsTheActiveRow) {
    auto& active = activeProfileProvider(container);
    auto first = test::await(active.future());
    ASSERT_TRUE(first);
    // Two layers: the holder did get a result, and that result is that no profile is active.
    EXPECT_EQ(*first, std::nullopt);

    const DateTime now = DateTime::now();
    insert(LocalProfileEntity{"a", true, "A", now, {}, {}, {}});
    ASSERT_TRUE(
        test::spinUntil([&] { return active.state().hasValue() && active.state().value(); }));
    EXPECT_EQ(active.state().value()->id(), QStringLiteral("a"));

    // Storing an active profile takes the mark from "a" in the same write, so the watch goes from
    // "a" to "b" with no empty state between; the dereference below counts on that.
    insert(LocalProfileEntity{"b", true, "B", now, {}, {}, {}});
    ASSERT_TRUE(test::spinUntil(
        [&] { return active.state().hasValue() && active.state().value()->id() == "b"; }));

    // Throws the value away and watches again: the state is loading at once, and the stored row is
    // delivered without a new write.
    active.invalidate();
    EXPECT_TRUE(active.state().isLoading());
    auto again = test::await(active.future());
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->id(), QStringLiteral("b"));
    EXPECT_TRUE(
        logs.lines().contains(QStringLiteral("Debug ActiveProfile: watching active profile")));
}

TEST_F(ProfileNotifiersTest, ProfileListFollowsTheRepositoryAndGoesWithItsLastWatcher) {
    repository->list =
        std::vector<ProfileEntity>{LocalProfileEntity{"x", true, "X", {}, {}, {}, {}}};
    {
        // `ref` keeps the holder alive. Leaving the block drops it, and the spin that follows
        // gives the container a turn to remove the holder.
        auto [list, ref] = container.watch<ProfilesNotifier>();
        auto value = test::await(list->future());
        ASSERT_TRUE(value);
        ASSERT_EQ(value->size(), 1u);
        EXPECT_EQ(value->front().id(), QStringLiteral("x"));
    }
    test::spin();
    EXPECT_FALSE(container.contains<ProfilesNotifier>());

    // A failing list is the holder's error.
    repository->list = fail(ProfileFailure(ProfileUnexpectedFailure{}));
    // The first holder is gone, so a new one is built here; it listens again and meets the
    // failure.
    auto [list, ref] = container.watch<ProfilesNotifier>();
    EXPECT_FALSE(test::await(list->future()));
}

TEST_F(ProfileNotifiersTest, WorkerWaitsForTheIntroThenRunsACycleAtOnce) {
    const DateTime now = clock->now();
    // Four cases for one cycle: "due" is two hours old at an interval of one hour and is
    // refreshed; "fresh" is ten minutes old and waits; "manual" has no interval, so its 48 hours
    // do not count; "local" is no remote profile.
    repository->list = std::vector<ProfileEntity>{
        remote("due", now.add(-hours(2)), hours(1)),
        remote("fresh", now.add(-minutes(10)), hours(1)),
        remote("manual", now.add(-hours(48)), std::nullopt),
        LocalProfileEntity{"local", false, "Local", now.add(-hours(48)), {}, {}, {}},
    };
    auto& notifier = foregroundProfilesUpdateNotifierProvider(container);
    // Moves no time but runs what is due now. The intro is not done, so the worker stays unstarted
    // and no stamp appears.
    clock->advance(seconds(0));
    EXPECT_FALSE(notifier.worker().started());
    EXPECT_TRUE(repository->refreshed.isEmpty());
    EXPECT_EQ(stamp(), std::nullopt);

    setIntro(true);
    clock->advance(seconds(0));
    ASSERT_TRUE(notifier.worker().started());
    EXPECT_EQ(repository->refreshed, QStringList{"https://sub.example/due"});
    ASSERT_TRUE(notifier.state().hasValue());
    EXPECT_EQ(notifier.state().value(), (ProfileUpdateResult{"due", true}));
    EXPECT_EQ(stamp(), clock->now().toLocal());

    const QStringList lines = debugLines();
    EXPECT_TRUE(lines.contains("ForegroundProfilesUpdateNotifier: intro in process, skipping"));
    EXPECT_TRUE(lines.contains("ForegroundProfilesUpdateNotifier: intro done, starting"));
    EXPECT_TRUE(lines.contains("ForegroundProfilesUpdateNotifier: cycle [0]"));
    EXPECT_TRUE(lines.contains("ForegroundProfilesUpdateNotifier: running, previous run: [null]"));
    EXPECT_TRUE(
        lines.contains("ForegroundProfilesUpdateNotifier: profile [due-id] updated successfully"));
    EXPECT_TRUE(lines.contains(
        QStringLiteral(
            "ForegroundProfilesUpdateNotifier: skipping profile [manual-id] update. last "
            "successful update: [%1] - interval: [null]")
            .arg(now.add(-hours(48)).toString())));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("ForegroundProfilesUpdateNotifier: skipping profile [fresh-id] update. last "
                       "successful update: [%1] - interval: [1:00:00.000000]")
            .arg(now.add(-minutes(10)).toString())));
}

TEST_F(ProfileNotifiersTest, CyclesComeEveryFifteenMinutesAndSkipWhenTooSoon) {
    const DateTime start = clock->now();
    // A restart five minutes after the last cycle.
    putStamp(start.add(-minutes(5)).toLocal());
    repository->list = std::vector<ProfileEntity>{remote("due", start.add(-hours(2)), hours(1))};
    setIntro(true);
    foregroundProfilesUpdateNotifierProvider(container);
    clock->advance(seconds(0));
    EXPECT_TRUE(repository->refreshed.isEmpty());
    // A skipped cycle moves the stamp as well: it now reads the start, not five minutes before it.
    EXPECT_EQ(stamp(), start.toLocal());
    EXPECT_TRUE(debugLines().contains(
        QStringLiteral("ForegroundProfilesUpdateNotifier: too soon! previous run: [%1]")
            .arg(start.add(-minutes(5)).toLocal().toString())));

    // 899 seconds after the start is one short of the 15 minutes and nothing runs; the next second
    // makes 900. The stamp is then 900 seconds old as well, which is no longer too soon.
    clock->advance(seconds(899));
    EXPECT_TRUE(repository->refreshed.isEmpty());
    clock->advance(seconds(1));
    EXPECT_EQ(repository->refreshed.size(), 1);
    EXPECT_EQ(stamp(), start.add(seconds(900)).toLocal());
}

TEST_F(ProfileNotifiersTest, AFailedCycleIsFollowedByASkippedOneThenARealOne) {
    const DateTime start = clock->now();
    // The first cycle cannot get the list. The worker comes back after 300 seconds instead of 900,
    // finds the stamp of the failed cycle too recent and skips; the following cycle comes 900
    // seconds later, at 1200, and does the work.
    repository->list = fail(ProfileFailure(ProfileUnexpectedFailure{}));
    setIntro(true);
    foregroundProfilesUpdateNotifierProvider(container);
    clock->advance(seconds(0));
    EXPECT_TRUE(logs.lines(LoggerLevel::error)
                    .contains("ForegroundProfilesUpdateNotifier: error getting profiles"));
    EXPECT_EQ(stamp(), start.toLocal());  // stamped all the same

    // Both are past their hour. In spite of the names, it is "due" whose refresh fails and
    // "broken" whose refresh succeeds.
    repository->list = std::vector<ProfileEntity>{remote("due", start.add(-hours(2)), hours(1)),
                                                  remote("broken", start.add(-hours(3)), hours(1))};
    repository->failing << QStringLiteral("https://sub.example/due");
    clock->advance(seconds(300));  // due again, but too soon after the stamp
    EXPECT_TRUE(repository->refreshed.isEmpty());
    EXPECT_EQ(stamp(), start.add(seconds(300)).toLocal());

    clock->advance(seconds(900));
    EXPECT_EQ(repository->refreshed,
              (QStringList{"https://sub.example/due", "https://sub.example/broken"}));
    // One failing refresh does not end the cycle; the state shows the latest.
    EXPECT_EQ(foregroundProfilesUpdateNotifierProvider(container).state().value(),
              (ProfileUpdateResult{"broken", true}));
    EXPECT_TRUE(
        debugLines().contains("ForegroundProfilesUpdateNotifier: error updating profile [due-id]"));
}

// The holder going while a cycle waits for the list or for a refresh: the
// cycle ends there, with no state set and no stamp written.
TEST_F(ProfileNotifiersTest, ACycleWhoseHolderWentEndsWithoutAStamp) {
    const test::FreedMemoryScribbled scribbled;
    const std::vector<ProfileEntity> due{remote("due", clock->now().add(-hours(2)), hours(1))};
    // The list turn goes first and ends before a refresh, so `refreshed` is still empty when the
    // second turn waits for its first entry.
    for (const bool listing : {true, false}) {
        SCOPED_TRACE(listing ? "list" : "refresh");
        const auto gate = Wakeup::make();
        if (listing) {
            repository->list.reset();
        } else {
            repository->list = due;
            repository->gate = gate;
        }
        // Built outside the container, so the test can destroy it alone while the store the stamp
        // would go to stays open. The clock is not advanced, which leaves `updateProfiles` as the
        // one cycle running.
        auto going = std::make_unique<ForegroundProfilesUpdateNotifier>(container, clock);
        auto cycle = going->updateProfiles();
        ASSERT_TRUE(test::spinUntil([&] {
            return listing ? bool(repository->waitingForList.data)
                           : !repository->refreshed.isEmpty();
        }));

        going.reset();
        // The result arrives after the holder is gone: the cycle resumes here and has to end
        // without touching the holder's members.
        if (listing)
            repository->waitingForList.data(due);
        else
            gate->fire();
        test::await(std::move(cycle));
        EXPECT_EQ(stamp(), std::nullopt);
    }
}

}  // namespace
}  // namespace quillon
