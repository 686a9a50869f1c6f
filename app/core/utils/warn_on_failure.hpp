#pragma once

#include "core/logger/logger.hpp"
#include "core/model/failure.hpp"

#include <QCoroTask>

namespace quillon {

// Awaits `step` and logs what it raised as a warning instead of raising it.
// Loggers live as long as the process.
inline QCoro::Task<> warnOnFailure(Logger* log, QCoro::Task<> step, QString what) {
    std::optional<std::pair<Failure, QString>> error;
    try {
        co_await std::move(step);
    } catch (...) {
        error = currentFailure();
    }
    if (error) log->warning(what, error->first, error->second);
}

}  // namespace quillon
