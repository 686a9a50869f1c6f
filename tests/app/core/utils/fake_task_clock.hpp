#pragma once

#include "core/utils/task_clock.hpp"
#include "support/support.hpp"

#include <algorithm>
#include <vector>

namespace quillon::test {

// A clock whose time moves only when the test says so; its alarms fire as
// time passes them, each followed by a turn of the event loop.
class FakeTaskClock : public TaskClock {
public:
    explicit FakeTaskClock(DateTime start = DateTime::fromSecondsSinceEpoch(1714550400, true))
        : m_now(start) {}

    DateTime now() const override { return m_now; }

    std::shared_ptr<void> schedule(std::chrono::milliseconds delay,
                                   std::function<void()> fire) override {
        auto alarm = std::make_shared<Alarm>(Alarm{m_now.add(delay), std::move(fire)});
        m_alarms.push_back(alarm);
        m_delays.push_back(std::chrono::duration_cast<std::chrono::seconds>(delay));
        return alarm;
    }

    // Moves time forward by `step`, firing what falls due on the way.
    void advance(Duration step) {
        const DateTime target = m_now.add(step);
        for (;;) {
            settle();
            std::shared_ptr<Alarm> next;
            for (const auto& weak : m_alarms)
                if (auto a = weak.lock();
                    a && a->fire && a->due <= target && (!next || a->due < next->due))
                    next = a;
            if (!next) break;
            m_now = next->due;
            auto fire = std::exchange(next->fire, {});
            if (fire) fire();
        }
        m_now = target;
        settle();
    }

    // The delays of every alarm asked for so far.
    const std::vector<std::chrono::seconds>& delays() const { return m_delays; }

private:
    struct Alarm {
        DateTime due;
        std::function<void()> fire;
    };
    // Lets resumed coroutines run until nothing is left to do right now.
    void settle() {
        std::erase_if(m_alarms, [](const auto& w) { return w.expired(); });
        spin(std::chrono::milliseconds(20));
    }

    DateTime m_now;
    std::vector<std::weak_ptr<Alarm>> m_alarms;
    std::vector<std::chrono::seconds> m_delays;
};

}  // namespace quillon::test
