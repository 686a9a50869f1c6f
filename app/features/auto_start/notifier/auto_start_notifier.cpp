/*
 * Keeps the launch-at-login state in step with the system. build() waits for the application info,
 * asks the system and starts a timer; each tick starts the next one and runs updateStatus()
 * detached. enable() and disable() publish their value after the system call has returned, so the
 * state doesn't run ahead of the system.
 */
#include "features/auto_start/notifier/auto_start_notifier.hpp"

#include "core/app_info/app_info.hpp"
#include "core/logger/logger.hpp"
#include "core/utils/detached_task.hpp"
#include "features/auto_start/data/launch_at_login.hpp"

namespace quillon {
namespace {

constexpr NamedLogger log{u"AutoStartNotifier"};

// Drops the answer so that an update can be detached as a task without a value; the task is kept
// in this frame until it ends.
QCoro::Task<> ignoringValue(QCoro::Task<bool> task) { co_await std::move(task); }

}  // namespace

AutoStartNotifier::AutoStartNotifier(Container& c, std::shared_ptr<LaunchAtLogin> launchAtLogin,
                                     std::shared_ptr<TaskClock> clock)
    : AsyncNotifier(c), m_launchAtLogin(std::move(launchAtLogin)), m_clock(std::move(clock)) {}

// The timer's callback holds a bare `this`, so it is released before the members it uses.
AutoStartNotifier::~AutoStartNotifier() { m_timer.reset(); }

QString AutoStartNotifier::describeState() const {
    const auto& s = state();
    if (s.isLoading()) return QStringLiteral("loading");
    if (s.hasError()) return QStringLiteral("error: ") + s.error().toString();
    return s.value() ? QStringLiteral("true") : QStringLiteral("false");
}

// The system's side is kept in each flow's frame: its call may outlive the
// holder.
FallibleFlow<bool> AutoStartNotifier::build() {
    auto& info = watch<AppInfo>();
    const auto loaded = co_await info.future();
    // A failed load ends the build here: the system is not asked and no recheck is scheduled.
    if (!loaded) co_return fail(loaded.error());
    const auto launchAtLogin = m_launchAtLogin;
    const bool enabled = co_await launchAtLogin->isEnabled();
    log().info(QStringLiteral("auto start is [%1]")
                   .arg(enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")));
    // Reached only after an answer; if isEnabled() throws, the timer stays unset.
    startTimer();
    co_return enabled;
}

void AutoStartNotifier::startTimer() {
    // Released with the holder, which cancels it.
    m_timer = m_clock->schedule(kRecheckPeriod, [this] { tick(); });
}

void AutoStartNotifier::tick() {
    // The next check is scheduled before this one is made, so a query that fails or hangs does not
    // end the rechecks.
    startTimer();
    detach(ignoringValue(updateStatus()));
}

Flow<bool> AutoStartNotifier::updateStatus() {
    log().debug(QStringLiteral("update auto start status"));
    const auto launchAtLogin = m_launchAtLogin;
    const bool enabled = co_await launchAtLogin->isEnabled();
    // Skipped when the query throws, which leaves the last known value in place.
    setValue(enabled);
    co_return enabled;
}

Flow<> AutoStartNotifier::enable() {
    log().debug(QStringLiteral("enabling auto start"));
    const auto launchAtLogin = m_launchAtLogin;
    co_await launchAtLogin->enable();
    setValue(true);
}

Flow<> AutoStartNotifier::disable() {
    log().debug(QStringLiteral("disabling auto start"));
    const auto launchAtLogin = m_launchAtLogin;
    co_await launchAtLogin->disable();
    setValue(false);
}

}  // namespace quillon
