#pragma once

#include "core/model/date_time.hpp"

#include <qnamespace.h>

#include <chrono>
#include <functional>
#include <memory>

namespace quillon {

// The time and the timers of scheduled work, so tests can move time by hand.
class TaskClock {
public:
    virtual ~TaskClock() = default;

    // The current time, in UTC.
    virtual DateTime now() const = 0;
    // Calls `fire` once, `delay` from now, on the event loop, unless the
    // returned handle was released before.
    virtual std::shared_ptr<void> schedule(std::chrono::milliseconds delay,
                                           std::function<void()> fire) = 0;

    // The system's clock and timers.
    static std::shared_ptr<TaskClock> system();
    // The kind of system timer a delay runs on: precise below 20 s, since a
    // coarse one may fire 5 % early (a 1 s limit at 950 ms, a 3 s toast at
    // 2.85 s); very coarse for the long refreshes.
    static Qt::TimerType timerTypeFor(std::chrono::milliseconds delay);
};

}  // namespace quillon
