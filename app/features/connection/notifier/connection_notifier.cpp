#include "features/connection/notifier/connection_notifier.hpp"

#include "core/analytics/analytics_controller.hpp"
#include "core/haptic/haptic_service.hpp"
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

#include <exception>

namespace quillon {

namespace {

using Status = ConnectionStatus;

// A ConnectionFailure stays as it is; any other error is unexpected.
ConnectionFailure asConnectionFailure(const Failure& error, const QString& stackTrace) {
    if (const auto* failure = error.as<ConnectionFailure>()) return *failure;
    return ConnectionFailure::unexpected(error, stackTrace);
}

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
    m_shownState = state();
    QObject::connect(this, &Holder::changed, this, &ConnectionNotifier::stateChanged);
    auto& active = listen<ActiveProfile>([this](ActiveProfile& profile) {
        activeProfileChanged(shownProfile(profile.state(), m_shownProfile));
    });
    m_shownProfile = shownProfile(active.state(), std::nullopt);
    watch<CoreRestartSignal>();
    StreamNotifier::created();
}

Stream<Result<ConnectionStatus>> ConnectionNotifier::source() {
    QPointer<ConnectionNotifier> self(this);
    auto statuses = repository().watchConnectionStatus().map([self](const Status& status) {
        if (self) {
            const auto* disconnected = status.as<Status::Disconnected>();
            if (disconnected && disconnected->connectionFailure)
                detach(self->setStartedByUser(false));
            self->logger().info(QStringLiteral("connection status: ") + status.format());
        }
        return status;
    });
    return handleExceptions(statuses, [](const Failure& error, const QString& stackTrace) {
        return Failure(asConnectionFailure(error, stackTrace));
    });
}

void ConnectionNotifier::stateChanged() {
    const auto previous = std::exchange(m_shownState, state());
    if (previous.hasValue() && !holds<Status::Connected>(previous) &&
        holds<Status::Connected>(state()))
        detach(container().get<HapticService>().heavyImpact());
}

void ConnectionNotifier::activeProfileChanged(std::optional<ProfileEntity> next) {
    const auto previous = std::exchange(m_shownProfile, next);
    if (!previous) return;
    if (next && next->id() == previous->id()) return;
    detach(reconnect(std::move(next)));
}

QCoro::Task<> ConnectionNotifier::setStartedByUser(bool value) {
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

QCoro::Task<> ConnectionNotifier::toggleConnection() {
    QPointer<ConnectionNotifier> self(this);
    auto& haptics = container().get<HapticService>();
    const auto current = state();
    if (current.isLoading()) co_return;
    if (current.hasError()) {
        co_await haptics.lightImpact();
        if (self) startConnect();
        co_return;
    }
    const Status& status = current.value();
    if (status.is<Status::Disconnected>()) {
        co_await haptics.lightImpact();
        if (!self) co_return;
        auto write = setStartedByUser(true);
        co_await std::move(write);
        if (self) startConnect();
    } else if (status.is<Status::Connected>()) {
        co_await haptics.mediumImpact();
        if (!self) co_return;
        auto write = setStartedByUser(false);
        co_await std::move(write);
        if (!self) co_return;
        auto stop = disconnect();
        co_await std::move(stop);
    } else {
        logger().warning(QStringLiteral("switching status, debounce"));
    }
}

void ConnectionNotifier::startConnect() {
    // The action keeps the guard alive for as long as the attempt runs.
    auto attempt = m_connectCall->run(
        [this, guard = m_connectCall] { return connectAttempt(); },
        [this] {
            logger().debug(QStringLiteral(
                "connect called while another connect/disconnect is still running, ignoring"));
        });
    detach(std::move(attempt));
}

QCoro::Task<> ConnectionNotifier::connectAttempt() {
    QPointer<ConnectionNotifier> self(this);
    Container& c = container();
    setValue(Status::Connecting{});
    std::optional<ConnectionFailure> failure;
    try {
        auto recheck = subscriptionNotifierProvider(c).recheck(true);
        co_await std::move(recheck);
        if (!self) co_return;

        auto& active = activeProfileProvider(c);
        active.invalidate();
        auto reload = active.future();
        const auto profile = co_await std::move(reload);
        if (!self) co_return;
        if (!profile) throw FailureException(profile.error());
        if (!*profile) {
            logger().info(QStringLiteral("no active profile, not connecting"));
            setValue(Status::Disconnected{});
            co_return;
        }

        ProfileEntity chosen = **profile;
        auto run = repository().connect(chosen);
        const auto result = co_await std::move(run);
        // Success: the status stream moves the state on.
        if (result) co_return;
        failure = asConnectionFailure(result.error(), {});
    } catch (...) {
        // Whatever stopped the attempt, the state must not stay at connecting.
        const auto [error, stackTrace] = currentFailure();
        failure = asConnectionFailure(error, stackTrace);
    }
    if (!self) co_return;
    auto failed = connectFailed(*failure);
    co_await std::move(failed);
}

QCoro::Task<> ConnectionNotifier::connectFailed(ConnectionFailure failure) {
    QPointer<ConnectionNotifier> self(this);
    logger().warning(QStringLiteral("error connecting"), Failure(failure));
    auto alert = showFailure(failure);
    co_await std::move(alert);
    if (!self) co_return;
    const QString text = failure.toString();
    logger().warning(text);
    if (text.contains(QStringLiteral("panic")))
        container().get<AnalyticsController>().captureException(PlainError{text});
    auto write = setStartedByUser(false);
    co_await std::move(write);
    if (self) setFailure(failure);
}

QCoro::Task<> ConnectionNotifier::disconnect() {
    QPointer<ConnectionNotifier> self(this);
    setValue(Status::Disconnecting{});
    Result<void> result;
    std::exception_ptr raised;
    std::optional<std::pair<Failure, QString>> raisedFailure;
    try {
        auto run = repository().disconnect();
        result = co_await std::move(run);
    } catch (...) {
        raised = std::current_exception();
        raisedFailure = currentFailure();
    }
    if (raised) {
        // Left at disconnecting, every press would be ignored until the
        // engine reports again; the caller still learns of the error.
        if (self)
            disconnectFailed(asConnectionFailure(raisedFailure->first, raisedFailure->second));
        std::rethrow_exception(raised);
    }
    if (self && !result) disconnectFailed(asConnectionFailure(result.error(), {}));
}

void ConnectionNotifier::disconnectFailed(const ConnectionFailure& failure) {
    logger().warning(QStringLiteral("error disconnecting"), Failure(failure));
    detach(showFailure(failure));
    setFailure(failure);
}

QCoro::Task<> ConnectionNotifier::reconnect(std::optional<ProfileEntity> profile) {
    if (!holds<Status::Connected>(state())) co_return;
    QPointer<ConnectionNotifier> self(this);
    if (!profile) {
        logger().info(QStringLiteral("no active profile, disconnecting"));
        auto stop = disconnect();
        co_await std::move(stop);
        co_return;
    }
    logger().info(QStringLiteral("active profile changed, reconnecting"));
    detach(setStartedByUser(true));
    auto run = repository().reconnect(*profile);
    const auto result = co_await std::move(run);
    if (!self || result) co_return;
    const auto failure = asConnectionFailure(result.error(), {});
    logger().warning(QStringLiteral("error reconnecting"), Failure(failure));
    setFailure(failure);
    auto alert = showFailure(failure);
    co_await std::move(alert);
}

QCoro::Task<> ConnectionNotifier::abortConnection() {
    if (!holds<Status::Connected, Status::Connecting>(state())) co_return;
    logger().debug(QStringLiteral("aborting connection"));
    auto stop = disconnect();
    co_await std::move(stop);
}

}  // namespace quillon
