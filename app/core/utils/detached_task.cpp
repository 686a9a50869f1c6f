#include "core/utils/detached_task.hpp"

#include "core/logger/logger.hpp"

#include <optional>

namespace quillon {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task) {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        co_await std::move(task);
    } catch (...) {
        caught = currentFailure();
    }
    if (caught) Logger::logUncaughtError(caught->first, caught->second);
}

}  // namespace

void detach(QCoro::Task<> task) {
    // The guard runs at once and keeps the task until it ends.
    guarded(std::move(task));
}

}  // namespace quillon
