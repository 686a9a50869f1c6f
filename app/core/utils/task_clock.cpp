#include "core/utils/task_clock.hpp"

#include <QTimer>

namespace quillon {

namespace {

constexpr std::chrono::seconds kVeryCoarseFrom{20};

class SystemTaskClock : public TaskClock {
public:
    DateTime now() const override { return DateTime::now().toUtc(); }

    std::shared_ptr<void> schedule(std::chrono::milliseconds delay,
                                   std::function<void()> fire) override {
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(timerTypeFor(delay));
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(fire));
        timer->start(delay);
        return timer;
    }
};

}  // namespace

Qt::TimerType TaskClock::timerTypeFor(std::chrono::milliseconds delay) {
    // Very coarse timers round to whole seconds and may fire 400 ms late:
    // fine for the 900 s refreshes, not for time limits and toasts.
    return delay < kVeryCoarseFrom ? Qt::PreciseTimer : Qt::VeryCoarseTimer;
}

std::shared_ptr<TaskClock> TaskClock::system() {
    static const auto clock = std::make_shared<SystemTaskClock>();
    return clock;
}

}  // namespace quillon
