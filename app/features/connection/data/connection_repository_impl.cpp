/*
 * Runs connect and reconnect as one chain of awaited steps: take the launch turn, set the core up
 * (connect only), send the merged options, preflight a managed profile, then start or restart. The
 * first step that fails ends the chain, and its failure is what the caller gets. The setup flag
 * and the last options belong to one generation: a rebuild drops both and raises the counter, and
 * a step suspended across it compares the counter before writing either. Disconnect goes straight
 * to the core.
 */
#include "features/connection/data/connection_repository_impl.hpp"

#include "core/device/device_fingerprint_repository.hpp"
#include "core/directories/app_directories.hpp"
#include "core/directories/loaded_working_dir.hpp"
#include "features/auth/data/auth_api.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/auth/model/auth_api_models.hpp"
#include "features/auth/model/auth_exceptions.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "features/profile/data/profile_path_resolver.hpp"
#include "features/settings/data/config_option_repository.hpp"
#include "features/settings/notifier/warp_license_notifier.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <QUrl>
#include <QUrlQuery>

namespace quillon {

namespace {

// Connect and reconnect share this turn.
const QString kLaunchTurn = QStringLiteral("launch");

const QString kSessionExpiredMessage =
    QStringLiteral(u"Войдите в аккаунт заново, чтобы обновить доступ к VPN.");

// A ConnectionFailure thrown on purpose stays as it is; anything else is unexpected.
Failure guarded(const Failure& error, const QString& stackTrace) {
    if (error.is<ConnectionFailure>()) return error;
    return ConnectionFailure::unexpected(error, stackTrace);
}

// What is being thrown, inside a catch.
Failure guardedCurrent() {
    const auto [error, stackTrace] = currentFailure();
    return guarded(error, stackTrace);
}

// Disconnected is the remainder: a status that is not stopping, started or starting maps to it,
// along with whatever alert the core status gives.
ConnectionStatus connectionStatusOf(const CoreStatus& status) {
    if (status.is<CoreStopping>()) return ConnectionStatus::Disconnecting{};
    if (status.is<CoreStarted>()) return ConnectionStatus::Connected{};
    if (status.is<CoreStarting>()) return ConnectionStatus::Connecting{};
    return ConnectionStatus::Disconnected{status.getCoreAlert()};
}

}  // namespace

ConnectionRepositoryImpl::ConnectionRepositoryImpl(Container& c)
    : ConnectionRepository(c),
      m_core(c.get<PelmarkCoreService>()),
      m_options(c.get<ConfigOptionRepository>()),
      m_paths(c.get<ProfilePathResolver>()) {
    setReleased(ConnectionFailure::unexpected(
        PlainError{QStringLiteral("the connection repository was released")}));
    (void)loadedWorkingDir(c);  // throws while the directories are not loaded
    // A change in one of these four brings on rebuild(), which forgets the setup and the options
    // sent.
    watch<AppDirectories>();
    watch(m_options);
    watch(m_core);
    watch(m_paths);
}

// The references to the core, options and paths stay bound; only what was derived from them is
// dropped. m_turns is left alone too, so a launch already under way keeps its turn and a later one
// still waits for it.
void ConnectionRepositoryImpl::rebuild() {
    ++m_generation;
    m_lastAppliedOptions.reset();
    m_coreSetupDone = false;
    publish();
}

QString ConnectionRepositoryImpl::describeState() const {
    return QStringLiteral("coreSetupDone: %1, options applied: %2")
        .arg(m_coreSetupDone ? "true" : "false", m_lastAppliedOptions ? "true" : "false");
}

// Empty until the first options are recorded, and again after a rebuild.
std::optional<SingboxConfigOption> ConnectionRepositoryImpl::lastAppliedOptions() const {
    return m_lastAppliedOptions;
}

FallibleFlow<void> ConnectionRepositoryImpl::connect(ProfileEntity profile) {
    co_return co_await bringUp(std::move(profile), Launch::start);
}

FallibleFlow<void> ConnectionRepositoryImpl::reconnect(ProfileEntity profile) {
    co_return co_await bringUp(std::move(profile), Launch::restart);
}

FallibleFlow<void> ConnectionRepositoryImpl::bringUp(ProfileEntity profile, Launch launch) {
    auto waitTurn = m_turns.take(kLaunchTurn);
    // Held to the end of this coroutine, whichever co_return it leaves by. Otherwise a second
    // launch could change the options between this one's changeOptions and its start.
    const KeyedTurns::Turn turn = co_await std::move(waitTurn);

    // A restart skips this even when a rebuild has cleared m_coreSetupDone; the next start then
    // runs the setup.
    if (launch == Launch::start) {
        auto engineSetup = setup();
        const Result<void> setUp = co_await std::move(engineSetup);
        if (!setUp) co_return fail(setUp.error());
    }
    // Both kinds of launch send the options, and do so ahead of the preflight. A launch that the
    // preflight stops has therefore already changed the core's options, and lastAppliedOptions()
    // shows them.
    auto apply = applyConfigOption(profile);
    const Result<void> applied = co_await std::move(apply);
    if (!applied) co_return fail(applied.error());

    auto check = preflightManagedProfile(profile);
    const Result<void> checked = co_await std::move(check);
    if (!checked) co_return fail(checked.error());

    const QString path = m_paths.file(profile.id());
    const QString name = profile.name();
    const bool managed = isManagedQuillonProfile(profile, container().get<ServiceEndpointsNotifier>().state());
    if (launch == Launch::start) {
        // Its failure is a ConnectionFailure already.
        auto start = m_core.start(path, name, managed);
        const Result<void> started = co_await std::move(start);
        if (!started) co_return fail(started.error());
        co_return {};
    }
    // Unlike start, restart goes through engineCall, so a failure it returns is wrapped as an
    // unexpected one.
    auto restart = engineCall(m_core.restart(path, name, managed));
    co_return co_await std::move(restart);
}

FallibleFlow<void> ConnectionRepositoryImpl::disconnect() {
    auto stop = engineCall(m_core.stop());
    co_return co_await std::move(stop);
}

Stream<ConnectionStatus> ConnectionRepositoryImpl::watchConnectionStatus() {
    return m_core.watchStatus().map(connectionStatusOf);
}

// Called with the launch turn held, so two setups do not overlap. A failure leaves the flag unset,
// and the next start tries again.
FallibleFlow<void> ConnectionRepositoryImpl::setup() {
    if (m_coreSetupDone) co_return {};
    logger().debug(QStringLiteral("setting up singbox"));
    const quint64 generation = m_generation;
    auto engineSetup = engineCall(m_core.setup());
    const Result<void> done = co_await std::move(engineSetup);
    if (!done) co_return fail(done.error());
    // If a rebuild came during the await, say generation 3 before it and 4 now, the flag stays
    // false and the next start sets the core up again.
    if (generation == m_generation) m_coreSetupDone = true;
    co_return {};
}

FallibleFlow<void> ConnectionRepositoryImpl::applyConfigOption(ProfileEntity profile) {
    const quint64 generation = m_generation;
    const std::optional<QString> overrideText = profile.profileOverride();
    auto merged = m_options.fullOptionsOverrided(overrideText);
    if (!merged) co_return fail(ConnectionFailure(InvalidConfigOption{{}, merged.error()}));

    std::optional<Failure> failure;
    // Errors raised in this block meet in the catch: a ConnectionFailure such as
    // MissingWarpLicense leaves it unchanged, and others become unexpected.
    try {
        SingboxConfigOption document = std::move(*merged);
        auto [license, keepLicense] = container().watch<WarpLicenseNotifier>();
        co_await alsoFollow(*license);
        // Consent is asked for only when it is missing and at least one WARP section is on: warp
        // off with warp2 on asks, both off does not.
        if (!license->state() && (document.warp.enable || document.warp2.enable)) {
            auto ask = container().get<DialogNotifier>().showWarpLicense();
            const bool agreed = co_await std::move(ask);
            if (!agreed) raise(ConnectionFailure(MissingWarpLicense{}));
            auto agree = license->agree();
            co_await std::move(agree);
            // The accounts made just now belong in this very document.
            auto again = m_options.fullOptionsOverrided(overrideText);
            if (!again) raise(ConnectionFailure(InvalidConfigOption{{}, again.error()}));
            document = std::move(*again);
        }
        // Recorded before the send, so a changeOptions that fails still leaves this document in
        // lastAppliedOptions(). After a rebuild in the meantime the record stays empty, though the
        // document is sent all the same.
        if (generation == m_generation) m_lastAppliedOptions = document;
        // The engine would run on options other than the ones asked for.
        auto send = engineCall(m_core.changeOptions(document));
        const Result<void> sent = co_await std::move(send);
        if (!sent) failure = sent.error();
    } catch (...) {
        failure = guardedCurrent();
    }
    if (failure) co_return fail(*failure);
    co_return {};
}

FallibleFlow<void> ConnectionRepositoryImpl::engineCall(FallibleFlow<void> call) {
    std::optional<Failure> failure;
    try {
        const Result<void> done = co_await std::move(call);
        if (!done) failure = ConnectionFailure::unexpected(done.error());
    } catch (...) {
        failure = guardedCurrent();
    }
    if (failure) co_return fail(*failure);
    co_return {};
}

// Succeeds at once for a profile that is not managed, before the fingerprint or the account
// service is touched. For a managed one, each refusal becomes a ConnectionFailure that stops the
// launch.
FallibleFlow<void> ConnectionRepositoryImpl::preflightManagedProfile(ProfileEntity profile) {
    if (!isManagedQuillonProfile(profile, container().get<ServiceEndpointsNotifier>().state()))
        co_return {};
    std::optional<Failure> failure;
    // C++ allows no co_await inside a catch handler, so the expiry message is carried out of it
    // here and the session is ended further down.
    std::optional<QString> expired;
    try {
        auto fingerprint = container().get<DeviceFingerprintRepository>().getOrCreate();
        const Result<QString> deviceId = co_await std::move(fingerprint);
        // Thrown, so that a fingerprint error takes the same way through the catch as one from the
        // service.
        if (!deviceId) throw FailureException(deviceId.error());
        auto check = container().get<AuthApi>().vpnPreflight(*deviceId);
        co_await std::move(check);
    } catch (...) {
        const auto [error, stackTrace] = currentFailure();
        if (const auto* e = error.as<VpnAuthExpiredException>()) {
            expired = e->message.value_or(kSessionExpiredMessage);
        } else if (const auto* e = error.as<VpnDeviceLimitExceededException>()) {
            // The prefix before the colon tells the refusals apart: the message "limit 5" gives
            // "device_limit_exceeded:limit 5", and no message leaves the bare prefix with its
            // colon.
            failure = ConnectionFailure(BackgroundCoreNotAvailable{
                QStringLiteral("device_limit_exceeded:") + e->message.value_or(QString())});
        } else if (const auto* e = error.as<VpnPreflightException>()) {
            failure = ConnectionFailure(
                BackgroundCoreNotAvailable{QStringLiteral("vpn_preflight_failed:") + e->message});
        } else {
            // An error of another kind stops the launch as well: a check that could not be
            // completed does not count as passed.
            failure = guarded(error, stackTrace);
        }
    }
    if (expired) {
        // Signed out before the failure is shown.
        try {
            auto expire = container().get<AuthNotifier>().expireSession(*expired);
            co_await std::move(expire);
            // Reached only once the session has been ended; if that throws, its own error is
            // reported in place of the expiry.
            failure = ConnectionFailure(
                BackgroundCoreNotAvailable{QStringLiteral("auth_session_expired:") + *expired});
        } catch (...) {
            failure = guardedCurrent();
        }
    }
    if (failure) co_return fail(*failure);
    co_return {};
}

bool ConnectionRepositoryImpl::isManagedQuillonProfile(const ProfileEntity& profile,
                                                       const ServiceEndpoints& endpoints) {
    const auto* remote = profile.as<RemoteProfileEntity>();
    if (!remote) return false;
    const QUrl url(remote->url, QUrl::StrictMode);
    // The empty token does no harm, as the query of this address is not compared. A profile at the
    // same address matches with "token=abc" and with "token=", but not without the item. Paths are
    // compared percent-encoded, so an encoded slash differs from a plain one.
    const QUrl managed = subscriptionUrlFromToken(QString(), endpoints);
    if (!url.isValid() || !managed.isValid()) return false;
    return url.scheme() == managed.scheme() && url.host() == managed.host() &&
           url.path(QUrl::FullyEncoded) == managed.path(QUrl::FullyEncoded) &&
           QUrlQuery(url).hasQueryItem(QStringLiteral("token"));
}

ConnectionRepository& connectionRepositoryProvider(Container& c) {
    return c.get<ConnectionRepository>(
        QString(), [](Container& cc) { return std::make_unique<ConnectionRepositoryImpl>(cc); });
}

}  // namespace quillon
