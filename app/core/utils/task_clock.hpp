#pragma once

#include "core/model/date_time.hpp"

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
};

}  // namespace quillon
