#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "core/utils/task_clock.hpp"

#include <chrono>
#include <memory>

namespace quillon {

// Whether the application starts at login, as the host's launch-at-login
// channel reports it: asked when first built and again every 900 s.
class AutoStartNotifier : public AsyncNotifier<bool>, public AppLogger {
public:
    static constexpr char kChannel[] = "com.pelmark.app/launch_at_login";
    static constexpr char kIsEnabled[] = "isEnabled";
    static constexpr std::chrono::seconds recheckPeriod{900};

    explicit AutoStartNotifier(Container& c, std::shared_ptr<TaskClock> clock = TaskClock::system());

    // Asks the host again and publishes its answer.
    QCoro::Task<bool> updateStatus();

    QString describeState() const override;

protected:
    Fallible<bool> build() override;

private:
    QCoro::Task<bool> isEnabled();
    void scheduleRecheck();

    std::shared_ptr<TaskClock> m_clock;
    std::shared_ptr<void> m_timer;
};

}  // namespace quillon
