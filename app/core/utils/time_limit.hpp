#pragma once

#include "core/state/flow.hpp"

#include "core/utils/task_clock.hpp"
#include "core/utils/wakeup.hpp"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace quillon {

namespace detail {

// What the waiter and the task share: the task may end long after the
// waiter gave up, so neither owns the other.
template <class T>
struct TimeLimitRace {
    std::shared_ptr<Wakeup> ended = Wakeup::make();
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
};
template <>
struct TimeLimitRace<void> {
    std::shared_ptr<Wakeup> ended = Wakeup::make();
    std::exception_ptr error;
    bool finished = false;
};

template <class T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, std::shared_ptr<TimeLimitRace<T>> race) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            race->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        // Dropped when nobody waits any more.
        race->error = std::current_exception();
    }
    race->finished = true;
    race->ended->fire();
}

}  // namespace detail

// Waits for `task` at most `limit`. Time running out ends the wait, not the
// task: it runs on, and what it gives then is dropped (a failure too). A
// failure within the limit is raised to the waiter. Gives the value, or none
// when the time ran out.
template <class T>
    requires(!std::is_void_v<T>)
QCoro::Task<std::optional<T>> withinTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit,
                                              std::shared_ptr<TaskClock> clock) {
    auto race = std::make_shared<detail::TimeLimitRace<T>>();
    auto alarm = clock->schedule(limit, [ended = race->ended] { ended->fire(); });
    detail::runToEnd(std::move(task), race);
    co_await *race->ended;
    if (!race->finished) co_return std::nullopt;
    if (race->error) std::rethrow_exception(race->error);
    co_return std::move(race->value);
}

// The same for a task without a value: true when it ended in time.
QCoro::Task<bool> withinTimeLimit(QCoro::Task<> task, std::chrono::milliseconds limit,
                                  std::shared_ptr<TaskClock> clock);

// The same for a holder's flow.
template <class T, auto F>
auto withinTimeLimit(BasicFlow<T, F> flow, std::chrono::milliseconds limit,
                     std::shared_ptr<TaskClock> clock) {
    return withinTimeLimit(std::move(flow).task(), limit, std::move(clock));
}

}  // namespace quillon
