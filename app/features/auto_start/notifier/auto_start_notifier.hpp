#pragma once

#include "core/state/holder.hpp"
#include "core/utils/task_clock.hpp"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace quillon {

class LaunchAtLogin;

// Whether the application starts at login: asked of the system when built
// and again every 900 s, switched on and off by the general settings.
class AutoStartNotifier : public AsyncNotifier<bool> {
public:
    static constexpr std::chrono::seconds kRecheckPeriod{900};

    AutoStartNotifier(Container& c, std::shared_ptr<LaunchAtLogin> launchAtLogin,
                      std::shared_ptr<TaskClock> clock = TaskClock::system());
    ~AutoStartNotifier() override;

    // Asks again and publishes the answer (false once the holder went).
    Flow<bool> updateStatus();
    // An error of the system reaches the caller and leaves the value as it was.
    Flow<> enable();
    Flow<> disable();

    QString describeState() const override;

protected:
    FallibleFlow<bool> build() override;

private:
    void startTimer();
    void tick();

    std::shared_ptr<LaunchAtLogin> m_launchAtLogin;
    std::shared_ptr<TaskClock> m_clock;
    std::shared_ptr<void> m_timer;
};

}  // namespace quillon
