#pragma once

#include "core/utils/task_clock.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quillon {

// One-shot waits on a task clock that each run on their own and are never
// cancelled early; they go with this object. A wait is forgotten once it has
// fired, so many waits over a long run keep no timers.
class PendingWaits {
public:
    explicit PendingWaits(std::shared_ptr<TaskClock> clock) : m_clock(std::move(clock)) {}

    void after(std::chrono::milliseconds delay, std::function<void()> fire);

private:
    struct Wait {
        std::shared_ptr<void> handle;
        std::shared_ptr<bool> fired;
    };

    std::shared_ptr<TaskClock> m_clock;
    std::vector<Wait> m_waits;
};

}  // namespace quillon
