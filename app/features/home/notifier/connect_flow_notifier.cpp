#include "features/home/notifier/connect_flow_notifier.hpp"

#include "core/logger/logger.hpp"
#include "core/utils/time_limit.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/settings/data/config_options.hpp"

#include <QPointer>

namespace quillon {

ConnectFlowNotifier::ConnectFlowNotifier(Container& c, std::shared_ptr<TaskClock> clock)
    : Notifier(c, false), m_clock(std::move(clock)) {}

ConnectFlowNotifier::~ConnectFlowNotifier() = default;

void ConnectFlowNotifier::created() {
    listen(connectionNotifierProvider(container()), [this](ConnectionNotifier& connection) {
        if (ConnectionWindowView::settled(connection.state())) setState(false);
    });
}

void ConnectFlowNotifier::press(ConnectionWindowView::Action action) {
    switch (action) {
        case ConnectionWindowView::Action::connectOrPrompt:
            runLocked([this] { return connectOrPrompt(); });
            break;
        case ConnectionWindowView::Action::toggle:
            runLocked([this] { return connectionNotifierProvider(container()).toggleConnection(); });
            break;
        case ConnectionWindowView::Action::none: break;
    }
}

void ConnectFlowNotifier::runLocked(std::function<QCoro::Task<>()> action) {
    if (tapLocked()) return;
    setState(true);
    runThenSettle(std::move(action));
}

QCoro::Task<> ConnectFlowNotifier::runThenSettle(std::function<QCoro::Task<>()> action) {
    QPointer<ConnectFlowNotifier> self(this);
    std::optional<std::pair<Failure, QString>> caught;
    try {
        co_await action();
    } catch (...) {
        caught = currentFailure();
    }
    if (self) self->releaseIfSettled();
    if (caught) Logger::logUncaughtError(caught->first, caught->second);
}

void ConnectFlowNotifier::releaseIfSettled() {
    if (ConnectionWindowView::settled(connectionNotifierProvider(container()).state())) setState(false);
}

// After every wait the holder may be gone, and the container with it:
// `self` is asked first, and holders are looked up again, never kept.
QCoro::Task<> ConnectFlowNotifier::connectOrPrompt() {
    QPointer<ConnectFlowNotifier> self(this);
    const auto clock = m_clock;
    auto& mode = ConfigOptions::serviceMode().get(container());
    // A failed write keeps the old mode; the connect goes on.
    if (mode.state() != ServiceMode::tun) {
        co_await mode.update(ServiceMode::tun);
        if (!self) co_return;
    }

    const auto& current = activeProfileProvider(container()).state();
    if (!(current.hasValue() && current.value().has_value())) {
        co_await subscriptionNotifierProvider(container()).recheck();
        if (!self) co_return;
        auto& rebuilt = activeProfileProvider(container());
        rebuilt.invalidate();
        const auto next = co_await withinTimeLimit(rebuilt.future(), kProfileWait, clock);
        if (!self) co_return;
        // A time-out or a failed load counts as no profile.
        if (!(next && *next && (*next)->has_value())) {
            co_await container().get<DialogNotifier>().showNoActiveProfile();
            co_return;
        }
    }

    // Awaited into a local first: GCC 12 mishandles a co_await inside a condition.
    const bool goOn = co_await container().get<DialogNotifier>().showExperimentalFeatureNotice();
    if (!self || !goOn) co_return;
    co_await connectionNotifierProvider(container()).toggleConnection();
}

}  // namespace quillon
