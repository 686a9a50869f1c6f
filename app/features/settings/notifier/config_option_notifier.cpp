#include "features/settings/notifier/config_option_notifier.hpp"

#include "core/utils/detached_task.hpp"
#include "features/connection/data/connection_repository.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/connection/notifier/service_running.hpp"
#include "features/profile/notifier/active_profile.hpp"
#include "features/settings/data/config_options.hpp"
#include "features/settings/notifier/singbox_config_options_notifier.hpp"

namespace quillon {

ConfigOptionNotifier::ConfigOptionNotifier(Container& c)
    : ConfigOptionNotifier(c, TaskClock::system()) {}

ConfigOptionNotifier::ConfigOptionNotifier(Container& c, std::shared_ptr<TaskClock> clock)
    : Notifier(c, false), m_life({this}), m_clock(std::move(clock)) {}

ConfigOptionNotifier& configOptionNotifierProvider(Container& c) {
    return c.get<ConfigOptionNotifier>();
}

void ConfigOptionNotifier::created() {
    watch(serviceRunningProvider(container()));
    listen(ConfigOptions::singboxConfigOptions(container()),
           [this](SingboxConfigOptionsNotifier& options) {
               if (m_following) optionsChanged(options.state());
           });
    rebuild();
}

void ConfigOptionNotifier::rebuild() {
    m_following = false;
    detach(m_life.endsQuietly(build(++m_generation)));
}

QCoro::Task<> ConfigOptionNotifier::build(quint64 generation) {
    const Lifeline life = m_life;
    const auto running = co_await life(serviceRunningProvider(container()).future());
    if (generation != m_generation) co_return;
    auto& c = container();
    m_serviceRunning = running && *running;
    m_lastApplied = connectionRepositoryProvider(c).lastAppliedOptions();
    // The listener starts from the current document, which has nothing before it.
    m_previous = ConfigOptions::singboxConfigOptions(c).state();
    m_following = true;
    // The state stays false: setting the same value again tells nobody.
}

void ConfigOptionNotifier::optionsChanged(const SingboxConfigOption& next) {
    const auto previous = std::exchange(m_previous, next);
    if (!m_serviceRunning || !previous || next == *previous) return;
    if (m_lastApplied && next == *m_lastApplied) return;
    const DateTime now = m_clock->now();
    if (m_lastReactionTime && now.difference(*m_lastReactionTime) <= kReactionSpacing) return;
    m_lastReactionTime = now;
    detach(m_life.endsQuietly(react(next)));
}

QCoro::Task<> ConfigOptionNotifier::react(SingboxConfigOption next) {
    auto& c = container();
    if (m_lastApplied && m_lastApplied->enableTun == next.enableTun) {
        const Lifeline life = m_life;
        const auto profile = co_await life(activeProfileProvider(c).future());
        if (!profile) throw FailureException(profile.error());
        co_await connectionNotifierProvider(c).reconnect(*profile);
        co_return;
    }
    logger().debug(QStringLiteral("tun option changed, reconnecting"));
    auto& connection = connectionNotifierProvider(c);
    const Lifeline life = m_life.also(&connection);
    co_await life(connection.toggleConnection());
    co_await connection.toggleConnection();
}

}  // namespace quillon
