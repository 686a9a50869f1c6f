/*
 * Drives the tunnel from button presses and profile changes, and holds the connection state. That
 * state has two writers: the repository's status stream, and the methods here, which set
 * connecting or disconnecting ahead of the core and a failure after it. A press to connect runs
 * from toggleConnection through startConnect and its guard to connectAttempt, which leaves success
 * to the stream and hands errors to connectFailed. The saved started-by-user flag is written along
 * the way, and a failed connect clears it.
 */
#include "features/connection/notifier/connection_notifier.hpp"

#include "core/analytics/analytics_controller.hpp"
#include "core/haptic/haptic_service.hpp"
#include "core/http_client/tunnel_routes.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/logger/state_log_observer.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/utils/detached_task.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "features/connection/data/connection_repository.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "gen/translations.hpp"
#include "pelmarkcore/init_signal.hpp"

#include <QPointer>

namespace quillon {

namespace {

using Status = ConnectionStatus;

// A ConnectionFailure stays as it is; any other error is unexpected.
ConnectionFailure asConnectionFailure(const Failure& error, const QString& stackTrace) {
    if (const auto* failure = error.as<ConnectionFailure>()) return *failure;
    return ConnectionFailure::unexpected(error, stackTrace);
}

// True if the state has a value and it is one of Members. value() is read only behind hasValue(),
// so a state without a value gives false.
template <class... Members>
bool holds(const AsyncValue<Status>& state) {
    return state.hasValue() && (state.value().is<Members>() || ...);
}

// What the active-profile listener sees: a reload keeps the profile shown
// before it, a failure shows none.
std::optional<ProfileEntity> shownProfile(const AsyncValue<std::optional<ProfileEntity>>& state,
                                          const std::optional<ProfileEntity>& before) {
    if (state.isLoading()) return before;
    if (state.hasError()) return std::nullopt;
    return state.value();
}

}  // namespace

ConnectionNotifier::ConnectionNotifier(Container& c) : StreamNotifier(c) {}

ConnectionNotifier::~ConnectionNotifier() = default;

ConnectionNotifier& connectionNotifierProvider(Container& c) {
    return c.get<ConnectionNotifier>();
}

QString ConnectionNotifier::describeState() const {
    return describeAsyncValue(state(), [](const Status& status) { return status.toString(); });
}

ConnectionRepository& ConnectionNotifier::repository() const {
    return connectionRepositoryProvider(container());
}

void ConnectionNotifier::created() {
    // Taken before the slot is connected, so that the first change has a state to be compared
    // with.
    m_shownState = state();
    QObject::connect(this, &Holder::changed, this, &ConnectionNotifier::stateChanged);
    auto& active = listen<ActiveProfile>([this](ActiveProfile& profile) {
        activeProfileChanged(shownProfile(profile.state(), m_shownProfile));
    });
    // Without this seed the first switch, from A to B, would find no previous profile and bring on
    // no reconnect.
    m_shownProfile = shownProfile(active.state(), std::nullopt);
    watch<CoreRestartSignal>();
    StreamNotifier::created();
}

Stream<Result<ConnectionStatus>> ConnectionNotifier::source() {
    // The stream may deliver after the notifier is gone. The pointer then reads null, and the
    // status is passed on without side effects.
    QPointer<ConnectionNotifier> self(this);
    auto statuses = repository().watchConnectionStatus().map([self](const Status& status) {
        if (self) {
            const auto* disconnected = status.as<Status::Disconnected>();
            // Only a disconnect that carries a failure clears the flag; a plain one leaves it as
            // it was.
            if (disconnected && disconnected->connectionFailure)
                detach(self->setStartedByUser(false));
            self->logger().info(QStringLiteral("connection status: ") + status.format());
            // The routes change as the tunnel comes up and once it is gone.
            if (status.is<Status::Connected>())
                self->container().get<TunnelRoutes>().setUp(true);
            else if (disconnected)
                self->container().get<TunnelRoutes>().setUp(false);
        }
        return status;
    });
    return handleExceptions(statuses, [](const Failure& error, const QString& stackTrace) {
        return Failure(asConnectionFailure(error, stackTrace));
    });
}

// Gives the haptic signal on entering connected from another known status. Connecting to connected
// does so; connected to connected does not, nor does a step from a state without a value, such as
// the first load.
void ConnectionNotifier::stateChanged() {
    const auto previous = std::exchange(m_shownState, state());
    if (previous.hasValue() && !holds<Status::Connected>(previous) &&
        holds<Status::Connected>(state()))
        detach(container().get<HapticService>().heavyImpact());
}

// Goes by the id, so an edit of the same profile does not reconnect. A to B reconnects, A to none
// makes reconnect() disconnect, and none to A does nothing. The shown profile is replaced before
// the early returns, so the next change is compared with this one.
void ConnectionNotifier::activeProfileChanged(std::optional<ProfileEntity> next) {
    const auto previous = std::exchange(m_shownProfile, next);
    if (!previous) return;
    if (next && next->id() == previous->id()) return;
    detach(reconnect(std::move(next)));
}

Flow<> ConnectionNotifier::setStartedByUser(bool value) {
    auto write = Preferences::startedByUser().get(container()).update(value);
    co_await std::move(write);
}

void ConnectionNotifier::setFailure(const ConnectionFailure& failure) {
    setState(AsyncValue<Status>(Failure(failure)));
}

QCoro::Task<> ConnectionNotifier::showFailure(const ConnectionFailure& failure) {
    const auto& catalogue = container().get<TranslationsNotifier>().state();
    // Until the chosen catalogue is loaded, the failure is told in English.
    const auto translations =
        catalogue.hasValue() ? catalogue.value() : std::make_shared<const Translations>();
    return container().get<DialogNotifier>().showCustomAlertFromErr(failure.present(*translations));
}

Flow<> ConnectionNotifier::toggleConnection() {
    auto& haptics = container().get<HapticService>();
    // A copy, taken before the awaits: the branch follows the state at the time of the press, even
    // if the stream moves it on meanwhile.
    const auto current = state();
    if (current.isLoading()) co_return;
    if (current.hasError()) {
        co_await haptics.lightImpact();
        startConnect();
        co_return;
    }
    const Status& status = current.value();
    if (status.is<Status::Disconnected>()) {
        co_await haptics.lightImpact();
        // Saved before the attempt begins, because a failing attempt writes false; the other way
        // round, true could overwrite it.
        co_await setStartedByUser(true);
        startConnect();
    } else if (status.is<Status::Connected>()) {
        co_await haptics.mediumImpact();
        co_await setStartedByUser(false);
        co_await disconnect();
    } else {
        logger().warning(QStringLiteral("switching status, debounce"));
    }
}

// Returns without waiting for the attempt. While one is still running, the guard calls the second
// function instead, which only logs.
void ConnectionNotifier::startConnect() {
    // The action keeps the guard alive for as long as the attempt runs.
    auto attempt = m_connectCall->run(
        [this, guard = m_connectCall]() -> QCoro::Task<> { return connectAttempt(); },
        [this] {
            logger().debug(QStringLiteral(
                "connect called while another connect/disconnect is still running, ignoring"));
        });
    detach(std::move(attempt));
}

Flow<> ConnectionNotifier::connectAttempt() {
    Container& c = container();
    // Set ahead of the core, so presses during the checks below find connecting and are ignored.
    setValue(Status::Connecting{});
    std::optional<ConnectionFailure> failure;
    try {
        // Comes before the core is called: if it throws, the catch ends the attempt and no connect
        // is sent.
        co_await subscriptionNotifierProvider(c).recheck(true);

        auto& active = activeProfileProvider(c);
        active.invalidate();
        const auto profile = co_await active.future();
        // There are two layers here: a failed load is thrown into the catch below, while a
        // successful load with no profile in it is an ordinary end, disconnected and without an
        // alert.
        if (!profile) throw FailureException(profile.error());
        if (!*profile) {
            logger().info(QStringLiteral("no active profile, not connecting"));
            setValue(Status::Disconnected{});
            co_return;
        }

        ProfileEntity chosen = **profile;
        const auto result = co_await repository().connect(chosen);
        // Success: the status stream moves the state on.
        if (result) co_return;
        failure = asConnectionFailure(result.error(), {});
    } catch (...) {
        // Whatever stopped the attempt, the state must not stay at connecting.
        const auto [error, stackTrace] = currentFailure();
        failure = asConnectionFailure(error, stackTrace);
    }
    // Called here and not in the catch, since a handler may not contain co_await.
    co_await connectFailed(*failure);
}

// The failure enters the state last, after the alert and the flag have been awaited. Until then
// the state stays at connecting, unless the stream moves it, and a press does not start another
// attempt.
Flow<> ConnectionNotifier::connectFailed(ConnectionFailure failure) {
    logger().warning(QStringLiteral("error connecting"), Failure(failure));
    co_await showFailure(failure);
    const QString text = failure.toString();
    logger().warning(text);
    // Only failures whose text contains "panic", in lower case, are sent to analytics.
    if (text.contains(QStringLiteral("panic")))
        container().get<AnalyticsController>().captureException(PlainError{text});
    co_await setStartedByUser(false);
    setFailure(failure);
}

Flow<> ConnectionNotifier::disconnect() {
    setValue(Status::Disconnecting{});
    Result<void> result;
    try {
        result = co_await repository().disconnect();
    } catch (...) {
        // Left at disconnecting, every press would be ignored until the
        // engine reports again; the caller still learns of the error.
        const auto [error, stackTrace] = currentFailure();
        disconnectFailed(asConnectionFailure(error, stackTrace));
        throw;
    }
    // A failure that comes back as a result is shown but not thrown, so the caller sees a normal
    // end.
    if (!result) disconnectFailed(asConnectionFailure(result.error(), {}));
}

// A plain function, so disconnect() can call it inside a catch handler, where co_await is not
// allowed. The alert runs detached, and the failure reaches the state without waiting for it.
void ConnectionNotifier::disconnectFailed(const ConnectionFailure& failure) {
    logger().warning(QStringLiteral("error disconnecting"), Failure(failure));
    detach(showFailure(failure));
    setFailure(failure);
}

Flow<> ConnectionNotifier::reconnect(std::optional<ProfileEntity> profile) {
    // With no tunnel up there is nothing to switch: the next connect reads the active profile
    // itself.
    if (!holds<Status::Connected>(state())) co_return;
    if (!profile) {
        logger().info(QStringLiteral("no active profile, disconnecting"));
        co_await disconnect();
        co_return;
    }
    logger().info(QStringLiteral("active profile changed, reconnecting"));
    detach(setStartedByUser(true));
    // No status is set for the restart; the stream reports its progress, and only a failure is
    // written here.
    const auto result = co_await repository().reconnect(*profile);
    if (result) co_return;
    const auto failure = asConnectionFailure(result.error(), {});
    logger().warning(QStringLiteral("error reconnecting"), Failure(failure));
    // Set before the alert, the reverse of connectFailed, so the state already shows the failure
    // while the alert is awaited.
    setFailure(failure);
    co_await showFailure(failure);
}

// Does nothing when the state is loading, failed, disconnected or already disconnecting. During
// connecting, the stop goes out at once, as the repository's disconnect does not wait for the
// launch turn.
Flow<> ConnectionNotifier::abortConnection() {
    if (!holds<Status::Connected, Status::Connecting>(state())) co_return;
    logger().debug(QStringLiteral("aborting connection"));
    co_await disconnect();
}

}  // namespace quillon
