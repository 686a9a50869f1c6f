#pragma once

#include "core/model/failure.hpp"

#include <QCoroTask>

#include <coroutine>
#include <cstddef>
#include <expected>
#include <functional>

namespace QCoro::detail {
// QCoro checks awaited handles against nullptr. With GCC 12, a Task whose value
// is an expected of a nullable type (Fallible<std::shared_ptr<X>>) would make
// that check pick up std::expected's comparison, whose noexcept depends on
// itself, and fail to compile. This exact match is chosen first.
template <class T>
constexpr bool operator==(std::coroutine_handle<TaskPromise<T>> handle, std::nullptr_t) noexcept {
    return !handle;
}
}  // namespace QCoro::detail

namespace quillon {

// The outcome of a fallible operation: a failure or a value, never both.
template <class T>
using Result = std::expected<T, Failure>;

template <class T>
using Fallible = QCoro::Task<Result<T>>;

// A task that runs its body only when it is run, and may be run again.
template <class T>
using Deferred = std::function<Fallible<T>()>;

// Builds a boundary failure from an error and its stack trace.
using FailureFactory = std::function<Failure(const Failure& error, const QString& stackTrace)>;

inline std::unexpected<Failure> fail(Failure failure) { return std::unexpected<Failure>(std::move(failure)); }

// Runs `run` and gives its result; an exception of the body becomes the
// failure built by `onError` instead. Nothing is logged here. An exception of
// `onError` itself is not caught.
template <class T>
Deferred<T> exceptionHandler(Deferred<T> run, FailureFactory onError) {
    return [run = std::move(run), onError = std::move(onError)]() -> Fallible<T> {
        std::optional<std::pair<Failure, QString>> caught;
        try {
            co_return co_await run();
        } catch (...) {
            caught = currentFailure();
        }
        co_return fail(onError(caught->first, caught->second));
    };
}

}  // namespace quillon
