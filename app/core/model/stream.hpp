#pragma once

#include "core/model/result.hpp"

#include <functional>
#include <memory>

namespace quillon {

// Ends a stream subscription when destroyed or cancelled; movable only.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(Subscription&& o) noexcept : m_cancel(std::exchange(o.m_cancel, {})) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            cancel();
            m_cancel = std::exchange(o.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(m_cancel, {})) c();
    }
    bool active() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// Where a stream delivers its events. Any of the three may be empty.
template <class T>
struct StreamSink {
    std::function<void(const T&)> data;
    std::function<void(const Failure& error, const QString& stackTrace)> error;
    std::function<void()> done;
};

// A cold stream: every listener gets its own run of the source, which starts
// when it listens and stops when its subscription ends. Errors do not end a
// stream; only `done` does.
template <class T>
class Stream {
public:
    using Source = std::function<Subscription(StreamSink<T>)>;

    explicit Stream(Source source) : m_source(std::move(source)) {}

    Subscription listen(StreamSink<T> sink) const { return m_source(std::move(sink)); }
    Subscription listen(std::function<void(const T&)> data) const {
        return m_source(StreamSink<T>{std::move(data), {}, {}});
    }

    template <class F, class U = std::invoke_result_t<F, const T&>>
    Stream<U> map(F f) const {
        auto source = m_source;
        return Stream<U>([source, f](StreamSink<U> sink) {
            return source(StreamSink<T>{
                [f, d = sink.data](const T& v) {
                    if (d) d(f(v));
                },
                sink.error, sink.done});
        });
    }

private:
    Source m_source;
};

// Each value becomes a value result and each error a failure result built by
// `onError`; the source goes on after an error. An exception of `onError`
// becomes an error event of the resulting stream.
template <class T>
Stream<Result<T>> handleExceptions(const Stream<T>& stream, FailureFactory onError) {
    return Stream<Result<T>>([stream, onError](StreamSink<Result<T>> sink) {
        return stream.listen(StreamSink<T>{
            [d = sink.data](const T& v) {
                if (d) d(Result<T>(v));
            },
            [d = sink.data, e = sink.error, onError](const Failure& error, const QString& trace) {
                std::optional<Failure> built;
                try {
                    built = onError(error, trace);
                } catch (...) {
                    if (e) {
                        auto [f, t] = currentFailure();
                        e(f, t);
                    }
                    return;
                }
                if (d) d(Result<T>(fail(*built)));
            },
            sink.done});
    });
}

}  // namespace quillon
