/*
 * Keeps remote profiles fresh from a periodic worker and publishes the outcome of each refresh as
 * state. Both created and rebuild end in build, which makes a new worker and starts it only when
 * the intro flag is set. Each tick runs cycle, then updateProfiles, which compares the stored time
 * of the last cycle with the clock before it hands over to refreshDueProfiles. An error from there
 * is held back until the new time is stored, and only then raised.
 */
#include "features/profile/notifier/foreground_profiles_update_notifier.hpp"

#include <QPointer>

#include "core/model/date_time.hpp"
#include "core/model/stream_ops.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/preferences/preferences_store.hpp"
#include "features/profile/data/profile_repository.hpp"

namespace quillon {

namespace {

QString dateText(const std::optional<DateTime>& date) {
    return date ? date->toString() : QStringLiteral("null");
}

}  // namespace

QString ProfileUpdateResult::toString() const {
    return QStringLiteral("(%1, %2)")
        .arg(name, success ? QStringLiteral("true") : QStringLiteral("false"));
}

const PeriodicTaskSettings& ForegroundProfilesUpdateNotifier::workerSettings() {
    using std::chrono::seconds;
    // Built once on the first call and shared by the worker of every build.
    static const PeriodicTaskSettings settings{QStringLiteral("profiles update worker"),
                                               seconds(900), seconds(300), seconds(300),
                                               seconds(10800)};
    return settings;
}

ForegroundProfilesUpdateNotifier& foregroundProfilesUpdateNotifierProvider(Container& container) {
    return container.get<ForegroundProfilesUpdateNotifier>();
}

ForegroundProfilesUpdateNotifier::ForegroundProfilesUpdateNotifier(Container& container)
    : ForegroundProfilesUpdateNotifier(container, TaskClock::system()) {}

ForegroundProfilesUpdateNotifier::ForegroundProfilesUpdateNotifier(Container& container,
                                                                   std::shared_ptr<TaskClock> clock)
    : Notifier(container, {}), m_clock(std::move(clock)) {}

// m_worker is null until created has run, so an object destroyed before that has nothing to stop.
ForegroundProfilesUpdateNotifier::~ForegroundProfilesUpdateNotifier() {
    // The worker's loop keeps itself alive until it ended.
    if (m_worker) m_worker->stop();
}

QString ForegroundProfilesUpdateNotifier::describeState() const {
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return QStringLiteral("error: ") + state().error().toString();
    return state().value().toString();
}

void ForegroundProfilesUpdateNotifier::created() {
    build();
}

// The old worker is stopped before build replaces m_worker, and the state goes back to loading so
// that a result of the previous build does not linger.
void ForegroundProfilesUpdateNotifier::rebuild() {
    if (m_worker) m_worker->stop();
    if (!state().isLoading()) setState(AsyncValue<ProfileUpdateResult>());
    build();
}

void ForegroundProfilesUpdateNotifier::build() {
    m_cycles = 0;
    // The worker can outlive this object, so its callback holds a QPointer, which turns null on
    // destruction, and not a bare this.
    m_worker = PeriodicTask::make(
        workerSettings(), [self = QPointer(this)] { return cycle(self); }, m_clock);
    // Reading the flag through watch is what makes a later change of it call rebuild; with the
    // intro unfinished the worker exists but stays idle.
    if (watch(Preferences::introCompleted().get(container())).state()) {
        logger().debug(QStringLiteral("intro done, starting"));
        m_worker->start();
    } else {
        logger().debug(QStringLiteral("intro in process, skipping"));
    }
}

// The worker may start a cycle after the holder went, on a later turn.
QCoro::Task<> ForegroundProfilesUpdateNotifier::cycle(
    ReadAtStart<ForegroundProfilesUpdateNotifier> start) {
    auto* holder = std::move(start).take();
    if (!holder) co_return;
    // The number is logged before it is raised, so the first cycle of each build is [0].
    holder->logger().debug(QStringLiteral("cycle [%1]").arg(holder->m_cycles++));
    co_await holder->updateProfiles();
}

Flow<> ForegroundProfilesUpdateNotifier::updateProfiles() {
    const QString key = QString::fromLatin1(lastCheckKey);
    auto store = container().get<PreferencesStore>().sharedStore();
    Logger& log = logger();

    // A missing key, a stored value that is not text and text that does not parse all leave this
    // empty, and the cycle then runs.
    std::optional<DateTime> previous;
    if (const auto stored = store->get(key))
        if (const auto* text = std::get_if<QString>(&*stored)) previous = DateTime::tryParse(*text);

    std::optional<std::pair<Failure, QString>> failure;
    // With a previous time of 10:00:00 and a gap of 900 s, 10:14:59 is too soon, while 10:15:00
    // runs because the comparison is strict.
    if (previous && previous->add(minimumGap) > m_clock->now()) {
        log.debug(QStringLiteral("too soon! previous run: [%1]").arg(previous->toString()));
    } else {
        log.debug(QStringLiteral("running, previous run: [%1]").arg(dateText(previous)));
        bool ran = true;
        // C++ forbids co_await inside a catch block, so the error is only noted here and the time
        // is stored after the handler has ended.
        try {
            ran = co_await refreshDueProfiles();
        } catch (...) {
            failure = currentFailure();
        }
        // The database went first (the container is going): nothing ran.
        if (!ran) co_return;
    }
    // Skipped and failed cycles come here too, so the next cycle is measured from their end as
    // well.
    co_await store->set(key, m_clock->now().toLocal().toIso8601String());
    if (failure) throw FailureException(failure->first, failure->second);
}

Flow<bool> ForegroundProfilesUpdateNotifier::refreshDueProfiles() {
    Logger& log = logger();
    const auto& provider = profileRepositoryProvider(container());
    (void)provider.repository();  // raises while it is not ready
    // This copy of the shared pointer keeps the repository alive across the waits below.
    const std::shared_ptr<ProfileRepository> repository = provider.state().value();

    // Errors come as values; only the database's end ends the stream.
    std::optional<Result<std::vector<ProfileEntity>>> listed;
    try {
        // One snapshot is enough: changes that the refreshes below make to the list do not alter
        // the loop.
        listed = co_await firstValue(repository->watchAll());
    } catch (...) {
        co_return false;
    }
    const auto& profiles = *listed;
    if (!profiles) {
        log.error(QStringLiteral("error getting profiles"), profiles.error());
        throw FailureException(profiles.error());
    }
    for (const auto& profile : *profiles) {
        const auto* remote = profile.as<RemoteProfileEntity>();
        if (!remote) continue;
        const auto& options = remote->options;
        // Without options there is no interval and the profile is skipped. With an interval of one
        // hour and a last update at 10:00, 10:59 is skipped and 11:00 is due.
        if (!options || m_clock->now().difference(remote->lastUpdate) < options->updateInterval) {
            log.debug(
                QStringLiteral("skipping profile [%1] update. last successful update: [%2] - "
                               "interval: [%3]")
                    .arg(remote->id, remote->lastUpdate.toString(),
                         options ? durationText(options->updateInterval) : QStringLiteral("null")));
            continue;
        }
        const QString id = remote->id;
        const QString name = remote->name;
        // A failure comes back as a value, so one bad profile does not keep the following ones
        // from their turn; a raised error would end the loop.
        const auto result = co_await repository->upsertRemote(remote->url, std::nullopt);
        if (result) {
            log.debug(QStringLiteral("profile [%1] updated successfully").arg(id));
        } else {
            log.log(LoggerLevel::debug, QStringLiteral("error updating profile [%1]").arg(id),
                    result.error());
        }
        // Each refresh replaces the one before, so after the loop the state holds the last profile
        // tried.
        setState(AsyncValue(ProfileUpdateResult{name, result.has_value()}));
    }
    co_return true;
}

}  // namespace quillon
