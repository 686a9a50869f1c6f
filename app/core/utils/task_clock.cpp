#include "core/utils/task_clock.hpp"

#include <QTimer>

namespace quillon {

namespace {

class SystemTaskClock : public TaskClock {
public:
    DateTime now() const override { return DateTime::now().toUtc(); }

    std::shared_ptr<void> schedule(std::chrono::milliseconds delay,
                                   std::function<void()> fire) override {
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::VeryCoarseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(fire));
        timer->start(delay);
        return timer;
    }
};

}  // namespace

std::shared_ptr<TaskClock> TaskClock::system() {
    static const auto clock = std::make_shared<SystemTaskClock>();
    return clock;
}

}  // namespace quillon
