#pragma once

#include "core/logger/logger.hpp"
#include "core/model/date_time.hpp"
#include "core/state/holder.hpp"
#include "core/utils/task_clock.hpp"
#include "singbox/model/singbox_config_option.hpp"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace quillon {

// Brings a change of the engine options to the engine while the connection
// is up, by reconnecting with the active profile. Changes within 100 ms of
// the last reaction are dropped. Its state is always false.
class ConfigOptionNotifier : public Notifier<bool>, public AppLogger {
public:
    explicit ConfigOptionNotifier(Container& c);
    ConfigOptionNotifier(Container& c, std::shared_ptr<TaskClock> clock);

    QString describeState() const override { return state() ? "true" : "false"; }

    static constexpr Duration kReactionSpacing = std::chrono::milliseconds(100);

protected:
    void created() override;
    // The connection came up or went down.
    void rebuild() override;

private:
    Flow<> build(quint64 generation);
    void optionsChanged(const SingboxConfigOption& next);
    Flow<> react(SingboxConfigOption next);

    std::shared_ptr<TaskClock> m_clock;
    quint64 m_generation = 0;
    // Of the current build, once it has waited for the connection.
    bool m_following = false;
    bool m_serviceRunning = false;
    std::optional<SingboxConfigOption> m_lastApplied;
    std::optional<SingboxConfigOption> m_previous;
    // Kept across rebuilds.
    std::optional<DateTime> m_lastReactionTime;
};

ConfigOptionNotifier& configOptionNotifierProvider(Container& c);

}  // namespace quillon
