#include "features/home/notifier/connect_flow_notifier.hpp"

#include "core/logger/logger.hpp"
#include "core/utils/time_limit.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/settings/data/config_options.hpp"
#include "core/localization/translations_notifier.hpp"
#include "gen/translations.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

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

namespace {

// The action's error is told even when the holder went meanwhile.
QCoro::Task<> telling(std::function<QCoro::Task<>()> action) {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        co_await action();
    } catch (...) {
        caught = currentFailure();
    }
    if (caught) Logger::logUncaughtError(caught->first, caught->second);
}

}  // namespace

Flow<> ConnectFlowNotifier::runThenSettle(std::function<QCoro::Task<>()> action) {
    co_await telling(std::move(action));
    releaseIfSettled();
}

void ConnectFlowNotifier::releaseIfSettled() {
    if (ConnectionWindowView::settled(connectionNotifierProvider(container()).state())) setState(false);
}

// Holders are looked up again after each wait, never kept.
Flow<> ConnectFlowNotifier::connectOrPrompt() {
    auto& mode = ConfigOptions::serviceMode().get(container());
    // A failed write keeps the old mode; the connect goes on.
    if (mode.state() != ServiceMode::tun) co_await mode.update(ServiceMode::tun);

    const auto& current = activeProfileProvider(container()).state();
    if (!(current.hasValue() && current.value().has_value())) {
        co_await subscriptionNotifierProvider(container()).recheck();
        auto& rebuilt = activeProfileProvider(container());
        rebuilt.invalidate();
        const auto next = co_await withinTimeLimit(rebuilt.future(), kProfileWait, m_clock);
        // A time-out or a failed load counts as no profile.
        if (!(next && *next && (*next)->has_value())) {
            const bool loadFailed =
                next ? !*next : activeProfileProvider(container()).state().hasError();
            co_await showWhyNoProfile(loadFailed);
            co_return;
        }
    }

    const bool goOn = co_await container().get<DialogNotifier>().showExperimentalFeatureNotice();
    if (!goOn) co_return;
    co_await connectionNotifierProvider(container()).toggleConnection();
}

// Asking for a profile the user may already have would send them the wrong
// way: profiles that could not be read, or an engine that failed at start, are
// told as what they are.
QCoro::Task<> ConnectFlowNotifier::showWhyNoProfile(bool loadFailed) {
    auto& dialogs = container().get<DialogNotifier>();
    const auto& engine = container().get<PelmarkCoreService>();
    if (!loadFailed && !engine.setupFailure()) return dialogs.showNoActiveProfile();
    const auto& catalogue = container().get<TranslationsNotifier>().state();
    // Until the chosen catalogue is loaded, this is told in English.
    const auto t = catalogue.hasValue() ? catalogue.value() : std::make_shared<const Translations>();
    const auto& d = t->dialogs();
    return dialogs.showCustomAlertFromErr(
        loadFailed ? FailurePresentation{d.profilesUnreadable().title(), d.profilesUnreadable().msg()}
                   : FailurePresentation{d.engineUnavailable().title(), d.engineUnavailable().msg()});
}

}  // namespace quillon
