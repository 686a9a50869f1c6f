/*
 * Keeps the managed profile in step with the signed-in account's subscription and publishes the
 * outcome as SubscriptionState. rebuild follows AuthNotifier: it arms the timer and queues a
 * refresh. Ticks and rechecks meet in refreshOnce, which joins calls of the same sign-in into one
 * refresh. refresh asks for the summary and the usage, waits its turn for the profiles, then hands
 * over to keepManagedProfile or, after a failure, to restoreCached. m_session names the sign-in, 0
 * when signed out; it can change during a co_await, so current(session) is checked before results
 * are used.
 */
#include "features/auth/notifier/subscription_notifier.hpp"

#include "core/directories/app_directories.hpp"
#include "features/auth/data/auth_api.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/profile/notifier/add_profile_notifier.hpp"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace quillon {

namespace {

const QString kProfilesTurn = QStringLiteral("profiles");

SubscriptionState::Ref missingWith(std::optional<SubscriptionSummary> summary) {
    if (!summary) return SubscriptionState::missing();
    return std::make_shared<const SubscriptionState>(SubscriptionMissing{std::move(summary)});
}

// The tunnel configuration written at the latest connect; none when there is
// no such file.
std::optional<QString> readCachedConfig(const QString& workingDir) {
    QFile file(QDir(workingDir).filePath(QStringLiteral("current-config.json")));
    // No file is an ordinary case and gives none; a file that cannot be opened throws, which
    // restoreCached logs before it reports false.
    if (!file.exists()) return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw FailureException(PlainError{
            QStringLiteral("can't read the cached configuration: %1").arg(file.errorString())});
    return QString::fromUtf8(file.readAll());
}

}  // namespace

SubscriptionNotifier::SubscriptionNotifier(Container& c, std::shared_ptr<TaskClock> clock)
    : Notifier(c, SubscriptionMissing{}), m_clock(std::move(clock)) {
    setReleased(PlainError{QStringLiteral("the subscription was released")});
    setState(SubscriptionState::missing());
}

SubscriptionNotifier::~SubscriptionNotifier() = default;

SubscriptionNotifier& subscriptionNotifierProvider(Container& c) {
    return c.get<SubscriptionNotifier>();
}

void SubscriptionNotifier::created() {
    watch<AuthNotifier>();
    // Run once by hand so that a sign-in already present when this is made starts its timer and
    // refresh.
    rebuild();
}

void SubscriptionNotifier::rebuild() {
    m_timer.reset();
    // A tick already queued by the old timer carries the old m_build and is dropped, so it cannot
    // arm a second timer beside the new one.
    ++m_build;
    const auto* in = container().get<AuthNotifier>().state().as<AuthSignedIn>();
    if (!in) {
        m_session = 0;
        m_lastImportedToken.reset();
        setState(SubscriptionState::missing());
        return;
    }
    // A token update keeps the session and so the last imported token, and an unchanged
    // subscription is not imported again.
    if (in->session != m_session) {
        // Another account may have signed in: its token was never imported.
        m_session = in->session;
        m_lastImportedToken.reset();
    }
    startTimer();
    setState(SubscriptionState::loading());
    // If the sign-in ends before that turn, refreshOnce finds m_session at 0 and stops.
    QTimer::singleShot(0, this, [this] { refreshOnce(false); });
}

void SubscriptionNotifier::startTimer() {
    QPointer<SubscriptionNotifier> self(this);
    const quint64 build = m_build;
    m_timer = m_clock->schedule(refreshPeriod, [self, build] {
        if (!self) return;
        // On a later turn: the tick replaces the timer that fired it.
        QTimer::singleShot(0, self, [self, build] {
            if (self && self->m_build == build) self->tick();
        });
    });
}

void SubscriptionNotifier::tick() {
    // Armed before the refresh, so a slow or failing one does not hold up the next tick; that tick
    // joins a refresh still under way.
    startTimer();
    refreshOnce(false);
}

Flow<> SubscriptionNotifier::recheck(bool forceImport) {
    co_await refreshOnce(forceImport);
}

Flow<> SubscriptionNotifier::recheckWithProfile() {
    co_await container().get<AuthNotifier>().refreshProfile();
    co_await recheck();
}

Flow<> SubscriptionNotifier::refreshOnce(bool forceImport) {
    // Signed out: whatever a refresh found would be dropped.
    if (m_session == 0) co_return;
    if (m_flightSession != m_session) {
        // A refresh of an earlier sign-in is not joined; it still ends alone.
        m_inFlight.forget();
        m_flightSession = m_session;
    }
    const quint64 session = m_session;
    co_await m_inFlight.run([this, session, forceImport] { return refresh(session, forceImport); });
}

Flow<> SubscriptionNotifier::refresh(quint64 session, bool forceImport) {
    auto& api = container().get<AuthApi>();

    std::optional<SubscriptionSummary> summary;
    try {
        auto asking = api.mySubscription();
        summary = co_await std::move(asking);
    } catch (...) {
        auto [error, trace] = currentFailure();
        // A missing summary does not fail the refresh: it goes on with none, and the usage request
        // below decides whether to fall back.
        logger().warning(QStringLiteral("subscription summary refresh failed"), error, trace);
    }
    if (!current(session)) co_return;

    std::optional<VpnStatsResponse> stats;
    std::optional<std::pair<Failure, QString>> caught;
    try {
        auto asking = api.vpnStats();
        stats = co_await std::move(asking);
    } catch (...) {
        caught = currentFailure();
    }
    if (!current(session)) co_return;

    // A refresh left from an earlier sign-in may still be importing or clearing profiles, since
    // forgetting it does not stop it. Both take the same key, so the newer one waits until the
    // older releases its turn. The turn must therefore live to the end of this method.
    auto waiting = m_profileTurns.take(kProfilesTurn);
    const KeyedTurns::Turn turn = co_await std::move(waiting);
    if (!current(session)) co_return;
    // Released 60 s after its last user: kept while this refresh uses it.
    const Container::Ref keepProfiles = container().watch(addProfileNotifierProvider(container()));

    if (stats) {
        try {
            auto keeping = keepManagedProfile(session, forceImport, summary, *stats);
            co_await std::move(keeping);
            co_return;
        } catch (...) {
            caught = currentFailure();
        }
        if (!current(session)) co_return;
    }
    // caught is set on both ways here: by the failed usage request, or by a failure in
    // keepManagedProfile.
    logger().warning(QStringLiteral("subscription refresh failed"), caught->first, caught->second);
    auto restoring = restoreCached(session);
    const bool restored = co_await std::move(restoring);
    if (!current(session)) co_return;
    if (restored)
        setState(SubscriptionReady{summary});
    else
        setState(SubscriptionError{summary});
}

Flow<> SubscriptionNotifier::keepManagedProfile(quint64 session, bool forceImport,
                                                std::optional<SubscriptionSummary> summary,
                                                VpnStatsResponse stats) {
    const std::optional<QUrl> importUrl = stats.importUrl(container().get<ServiceEndpointsNotifier>().state());
    if (!importUrl) {
        // An active summary without an import address is contradictory, so nothing is deleted: an
        // active remote profile gives ready, anything else gives an error.
        if (summary && summary->isActive()) {
            logger().warning(QStringLiteral(
                "subscription is active but /vpn/stats/ returned no subscription_token; keeping "
                "existing managed profile"));
            auto reading = activeProfile();
            const std::optional<ProfileEntity> active = co_await std::move(reading);
            if (!current(session)) co_return;
            if (active && active->is<RemoteProfileEntity>())
                setState(SubscriptionReady{summary});
            else
                setState(SubscriptionError{summary});
            co_return;
        }
        logger().info(QStringLiteral("user has no active subscription"));
        auto clearing = addProfileNotifierProvider(container()).clearAllProfiles();
        co_await std::move(clearing);
        if (!current(session)) co_return;
        setState(missingWith(summary));
        // Forgotten along with the profiles, so the same token is imported again if it comes back.
        m_lastImportedToken.reset();
        co_return;
    }

    const QString url = importUrl->toString(QUrl::FullyEncoded);
    const QString token = *stats.subscriptionToken;
    auto reading = activeProfile();
    const std::optional<ProfileEntity> active = co_await std::move(reading);
    if (!current(session)) co_return;
    const auto* remote = active ? active->as<RemoteProfileEntity>() : nullptr;
    const bool sameImport = remote && remote->url == url;

    // The import is skipped only when nothing differs. At the first refresh of a sign-in
    // m_lastImportedToken is empty, so it imports even when the address matches; the next one,
    // with the same token and the same active remote address, does not. Making another profile
    // active brings the import back.
    if (forceImport || m_lastImportedToken != token || !sameImport) {
        // Neither the token nor the address goes to the log.
        logger().info(QStringLiteral("importing subscription"));
        auto importing = importFor(session, [this, url] {
            return addProfileNotifierProvider(container()).syncManagedSubscription(url);
        });
        co_await std::move(importing);
        if (!current(session)) co_return;
        activeProfileProvider(container()).invalidate();
        // Recorded only after a finished import: a failed one throws past this line, and the next
        // refresh tries again.
        m_lastImportedToken = token;
    }
    setState(SubscriptionReady{summary});
}

Flow<bool> SubscriptionNotifier::restoreCached(quint64 session) {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        auto reading = activeProfile();
        const std::optional<ProfileEntity> active = co_await std::move(reading);
        // Any active profile is good enough here, so the cached file is used only when there is
        // none.
        if (active) co_return true;

        auto locating = container().get<AppDirectories>().future();
        const auto directories = co_await std::move(locating);
        if (!directories) throw FailureException(directories.error());
        const std::optional<QString> content = readCachedConfig(directories->workingDir);
        if (!content || content->trimmed().isEmpty()) co_return false;
        if (!current(session)) co_return false;

        logger().warning(QStringLiteral("restoring managed profile from cached runtime config"));
        auto importing = importFor(session, [this, text = *content] {
            return addProfileNotifierProvider(container()).syncManagedLocalConfig(text);
        });
        co_await std::move(importing);
        if (!current(session)) co_return false;
        activeProfileProvider(container()).invalidate();
        co_return true;
    } catch (...) {
        caught = currentFailure();
    }
    logger().warning(QStringLiteral("failed to restore cached runtime profile"), caught->first,
                     caught->second);
    co_return false;
}

Flow<> SubscriptionNotifier::importFor(quint64 session, std::function<QCoro::Task<>()> import) {
    std::exception_ptr failed;
    try {
        auto importing = import();
        co_await std::move(importing);
    } catch (...) {
        // Held back instead of rethrown at once: co_await is not allowed inside a catch block, and
        // an ended sign-in needs the clearing below whether its import worked or failed. In that
        // case the import's failure is dropped.
        failed = std::current_exception();
    }
    if (!current(session)) {
        // The sign-in ended while the import ran, and its clearing may have
        // come first: nothing of that account may stay.
        logger().info(QStringLiteral("sign-in ended during the import; removing its profiles"));
        auto clearing = addProfileNotifierProvider(container()).clearAllProfiles();
        co_await std::move(clearing);
        // Returns normally, so callers must check current(session) again before they go on.
        co_return;
    }
    if (failed) std::rethrow_exception(failed);
}

Flow<std::optional<ProfileEntity>> SubscriptionNotifier::activeProfile() {
    auto waiting = activeProfileProvider(container()).future();
    const auto active = co_await std::move(waiting);
    // Turns a failed result into an exception, so callers handle it in the same catch as their
    // other failures.
    if (!active) throw FailureException(active.error());
    std::optional<ProfileEntity> profile = *active;
    co_return profile;
}

}  // namespace quillon
