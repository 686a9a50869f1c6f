/*
 * Reacts to changed engine options while the connection is up. A change of the running flag starts
 * a new build, which waits for the flag and takes fresh snapshots; until then, changes of the
 * options document are ignored. Later documents are compared with those snapshots, and one that
 * really differs leads to a reconnect or to two toggles.
 */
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
    : Notifier(c, false), m_clock(std::move(clock)) {}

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
    // Closes the gate until the new build has its snapshots, so no change is judged by the old
    // ones. A build still waiting as number 1 then finds the counter at 2 and ends without
    // touching the members.
    m_following = false;
    detach(build(++m_generation));
}

Flow<> ConfigOptionNotifier::build(quint64 generation) {
    const auto running = co_await serviceRunningProvider(container()).future();
    if (generation != m_generation) co_return;
    auto& c = container();
    // A failed read of the flag counts as not running.
    m_serviceRunning = running && *running;
    m_lastApplied = connectionRepositoryProvider(c).lastAppliedOptions();
    // The listener starts from the current document, which has nothing before it.
    m_previous = ConfigOptions::singboxConfigOptions(c).state();
    m_following = true;
    // The state stays false: setting the same value again tells nobody.
}

void ConfigOptionNotifier::optionsChanged(const SingboxConfigOption& next) {
    // The snapshot moves on before the checks, so the next change is compared with this document
    // even when this one is ignored.
    const auto previous = std::exchange(m_previous, next);
    if (!m_serviceRunning || !previous || next == *previous) return;
    if (m_lastApplied && next == *m_lastApplied) return;
    const DateTime now = m_clock->now();
    // A change exactly 100 ms after the last reaction is still dropped; one at 101 ms passes.
    if (m_lastReactionTime && now.difference(*m_lastReactionTime) <= kReactionSpacing) return;
    m_lastReactionTime = now;
    detach(react(next));
}

Flow<> ConfigOptionNotifier::react(SingboxConfigOption next) {
    auto& c = container();
    // With no last applied document there is nothing to compare, and the toggling path below is
    // taken.
    if (m_lastApplied && m_lastApplied->enableTun == next.enableTun) {
        const auto profile = co_await activeProfileProvider(c).future();
        if (!profile) throw FailureException(profile.error());
        co_await connectionNotifierProvider(c).reconnect(*profile);
        co_return;
    }
    logger().debug(QStringLiteral("tun option changed, reconnecting"));
    auto& connection = co_await alsoFollow(connectionNotifierProvider(c));
    co_await connection.toggleConnection();
    co_await connection.toggleConnection();
}

}  // namespace quillon
