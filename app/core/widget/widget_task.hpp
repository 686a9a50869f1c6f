#pragma once

#include "core/logger/logger.hpp"
#include "core/state/flow.hpp"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <optional>
#include <type_traits>
#include <utility>

namespace quillon {

namespace detail {

template <class T, class F>
QCoro::Task<> runForView(QPointer<QObject> view, QCoro::Task<T> task, F then) {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (view) then();
        } else {
            auto value = co_await std::move(task);
            if (view) then(std::move(value));
        }
    } catch (...) {
        caught = currentFailure();
    }
    if (caught) Logger::logUncaughtError(caught->first, caught->second);
}

}  // namespace detail

// Runs a task on behalf of a view. A view never awaits in a coroutine of its
// own: once it is gone, such a coroutine would resume into freed memory.
// `then` runs with the result only while the view still exists; an error
// goes to the hook for uncaught errors either way.
template <class T, class F>
void runFor(QObject* view, QCoro::Task<T> task, F then) {
    detail::runForView<T, F>(QPointer<QObject>(view), std::move(task), std::move(then));
}
inline void runFor(QObject* view, QCoro::Task<> task) {
    runFor(view, std::move(task), [] {});
}
// The same for a holder's flow.
template <class T, auto Follows, class F>
void runFor(QObject* view, BasicFlow<T, Follows> flow, F then) {
    runFor(view, std::move(flow).task(), std::move(then));
}
template <class T, auto Follows>
void runFor(QObject* view, BasicFlow<T, Follows> flow) {
    runFor(view, std::move(flow).task(), [](auto&&...) {});
}

}  // namespace quillon
