/*
 * Races a task against a timer; both fire one shared event.
 */
#include "core/utils/time_limit.hpp"

namespace quillon {

QCoro::Task<bool> withinTimeLimit(QCoro::Task<> task, std::chrono::milliseconds limit,
                                  std::shared_ptr<TaskClock> clock) {
    auto race = std::make_shared<detail::TimeLimitRace<void>>();
    auto alarm = clock->schedule(limit, [ended = race->ended] { ended->fire(); });
    detail::runToEnd(std::move(task), race);
    co_await *race->ended;
    // A task that finishes after the alarm but before this resumes still counts as in time.
    if (!race->finished) co_return false;
    if (race->error) std::rethrow_exception(race->error);
    co_return true;
}

}  // namespace quillon
