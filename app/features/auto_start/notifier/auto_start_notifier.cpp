#include "features/auto_start/notifier/auto_start_notifier.hpp"

#include "core/app_info/app_info.hpp"
#include "core/logger/logger.hpp"
#include "core/utils/detached_task.hpp"
#include "features/auto_start/data/launch_at_login.hpp"

namespace quillon {
namespace {

constexpr NamedLogger log{u"AutoStartNotifier"};

QCoro::Task<> ignoringValue(QCoro::Task<bool> task) { co_await std::move(task); }

}  // namespace

AutoStartNotifier::AutoStartNotifier(Container& c, std::shared_ptr<LaunchAtLogin> launchAtLogin,
                                     std::shared_ptr<TaskClock> clock)
    : AsyncNotifier(c),
      m_life({this}),
      m_launchAtLogin(std::move(launchAtLogin)),
      m_clock(std::move(clock)) {}

AutoStartNotifier::~AutoStartNotifier() { m_timer.reset(); }

QString AutoStartNotifier::describeState() const {
    const auto& s = state();
    if (s.isLoading()) return QStringLiteral("loading");
    if (s.hasError()) return QStringLiteral("error: ") + s.error().toString();
    return s.value() ? QStringLiteral("true") : QStringLiteral("false");
}

Fallible<bool> AutoStartNotifier::build() {
    return m_life.endsReleased(asking());
}

Fallible<bool> AutoStartNotifier::asking() {
    const Lifeline life = m_life;
    auto& info = watch<AppInfo>();
    const auto loaded = co_await life(info.future());
    if (!loaded) co_return fail(loaded.error());
    const auto launchAtLogin = m_launchAtLogin;
    const bool enabled = co_await life(launchAtLogin->isEnabled());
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
    return m_life.endsQuietly(publishing());
}

QCoro::Task<> AutoStartNotifier::enable() {
    log().debug(QStringLiteral("enabling auto start"));
    return m_life.endsQuietly(switching(true));
}

QCoro::Task<> AutoStartNotifier::disable() {
    log().debug(QStringLiteral("disabling auto start"));
    return m_life.endsQuietly(switching(false));
}

// The system's side is kept by the flow: its call may outlive the holder.
QCoro::Task<bool> AutoStartNotifier::publishing() {
    const Lifeline life = m_life;
    const auto launchAtLogin = m_launchAtLogin;
    const bool enabled = co_await life(launchAtLogin->isEnabled());
    setValue(enabled);
    co_return enabled;
}

QCoro::Task<> AutoStartNotifier::switching(bool enabled) {
    const Lifeline life = m_life;
    const auto launchAtLogin = m_launchAtLogin;
    if (enabled)
        co_await life(launchAtLogin->enable());
    else
        co_await life(launchAtLogin->disable());
    setValue(enabled);
}

}  // namespace quillon
