#pragma once

#include "core/model/stream.hpp"
#include "core/utils/wakeup.hpp"

#include <optional>

namespace quillon {

// Each value through `convert`, as a value result; a conversion that throws
// and each error event become the failure built by `onError`.
template <class T, class F, class U = std::invoke_result_t<F, const T&>>
Stream<Result<U>> mapResults(const Stream<T>& stream, F convert, FailureFactory onError) {
    return Stream<Result<U>>([stream, convert, onError](StreamSink<Result<U>> sink) {
        auto deliver = [d = sink.data, onError](const Failure& error, const QString& trace) {
            if (d) d(Result<U>(fail(onError(error, trace))));
        };
        return stream.listen(StreamSink<T>{[d = sink.data, convert, deliver](const T& value) {
                                               std::optional<Result<U>> out;
                                               try {
                                                   out.emplace(convert(value));
                                               } catch (...) {
                                                   auto [error, trace] = currentFailure();
                                                   deliver(error, trace);
                                                   return;
                                               }
                                               if (d) d(*out);
                                           },
                                           deliver, sink.done});
    });
}

// The first value of the stream; its first error event is raised as a
// FailureException instead, and so is its end before any value.
template <class T>
QCoro::Task<T> firstValue(Stream<T> stream) {
    struct State {
        std::shared_ptr<Wakeup> wake = Wakeup::make();
        std::optional<T> value;
        std::optional<std::pair<Failure, QString>> error;
    };
    auto state = std::make_shared<State>();
    Subscription subscription = stream.listen(StreamSink<T>{
        [state](const T& v) {
            if (state->wake->fired()) return;
            state->value = v;
            state->wake->fire();
        },
        [state](const Failure& error, const QString& trace) {
            if (state->wake->fired()) return;
            state->error.emplace(error, trace);
            state->wake->fire();
        },
        [state] {
            if (!state->wake->fired())
                state->error.emplace(PlainError{QStringLiteral("the stream ended without a value")},
                                     QString());
            // An end may come from an owner that is going away: resume now,
            // also with a value whose turn of the loop has not come yet.
            state->wake->fireNow();
        }});
    auto wake = state->wake;
    co_await *wake;
    subscription.cancel();
    if (state->error) throw FailureException(state->error->first, state->error->second);
    co_return std::move(*state->value);
}

}  // namespace quillon
