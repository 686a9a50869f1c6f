#include "features/auto_start/notifier/auto_start_notifier.hpp"

#include "core/app_info/app_info.hpp"
#include "core/logger/logger.hpp"
#include "core/utils/detached_task.hpp"
#include "features/auto_start/data/launch_at_login.hpp"

#include <QPointer>

namespace quillon {
namespace {

Logger& log() { return Logger::named(QStringLiteral("AutoStartNotifier")); }

QCoro::Task<> ignoringValue(QCoro::Task<bool> task) { co_await std::move(task); }

}  // namespace

AutoStartNotifier::AutoStartNotifier(Container& c, std::shared_ptr<LaunchAtLogin> launchAtLogin,
                                     std::shared_ptr<TaskClock> clock)
    : AsyncNotifier(c), m_launchAtLogin(std::move(launchAtLogin)), m_clock(std::move(clock)) {}

AutoStartNotifier::~AutoStartNotifier() { m_timer.reset(); }

QString AutoStartNotifier::describeState() const {
    const auto& s = state();
    if (s.isLoading()) return QStringLiteral("loading");
    if (s.hasError()) return QStringLiteral("error: ") + s.error().toString();
    return s.value() ? QStringLiteral("true") : QStringLiteral("false");
}

Fallible<bool> AutoStartNotifier::build() {
    QPointer<AutoStartNotifier> self(this);
    auto& info = watch<AppInfo>();
    const auto loaded = co_await info.future();
    if (!loaded) co_return fail(loaded.error());
    if (!self) co_return fail(PlainError{QStringLiteral("holder released")});
    const auto launchAtLogin = m_launchAtLogin;
    const bool enabled = co_await launchAtLogin->isEnabled();
    if (!self) co_return fail(PlainError{QStringLiteral("holder released")});
    log().info(QStringLiteral("auto start is [%1]")
                   .arg(enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
    startTimer();
    co_return enabled;
}

void AutoStartNotifier::startTimer() {
    // Released with the holder, which cancels it.
    m_timer = m_clock->schedule(kRecheckPeriod, [this] { tick(); });
}

void AutoStartNotifier::tick() {
    startTimer();
    detach(ignoringValue(updateStatus()));
}

QCoro::Task<bool> AutoStartNotifier::updateStatus() {
    log().debug(QStringLiteral("update auto start status"));
    QPointer<AutoStartNotifier> self(this);
    const auto launchAtLogin = m_launchAtLogin;
    const bool enabled = co_await launchAtLogin->isEnabled();
    if (self) setValue(enabled);
    co_return enabled;
}

QCoro::Task<> AutoStartNotifier::enable() {
    log().debug(QStringLiteral("enabling auto start"));
    QPointer<AutoStartNotifier> self(this);
    const auto launchAtLogin = m_launchAtLogin;
    co_await launchAtLogin->enable();
    if (self) setValue(true);
}

QCoro::Task<> AutoStartNotifier::disable() {
    log().debug(QStringLiteral("disabling auto start"));
    QPointer<AutoStartNotifier> self(this);
    const auto launchAtLogin = m_launchAtLogin;
    co_await launchAtLogin->disable();
    if (self) setValue(false);
}

}  // namespace quillon
