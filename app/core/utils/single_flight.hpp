#pragma once

#include <QObject>

#include <QCoroSignal>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace quillon {

namespace detail {
class FlightSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void landed();
};
}  // namespace detail

// One run of an asynchronous action at a time: a caller that arrives while a
// run is under way waits for that run and gets its result (or its exception);
// its own action does not run. Relies on the UI loop.
template <class T>
class SingleFlight {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct Flight {
        detail::FlightSignal signal;
        bool done = false;
        std::optional<Value> value;
        std::exception_ptr error;
    };
    // Shared with the runs, so a run may outlive the guard's owner.
    struct Current {
        std::shared_ptr<Flight> flight;
    };

public:
    bool running() const { return m_current->flight != nullptr; }

    // Joins the run under way, or starts `action()` as the new one.
    template <class Action>
    QCoro::Task<T> run(Action action) {
        std::shared_ptr<Flight> flight = m_current->flight;
        if (!flight) {
            flight = std::make_shared<Flight>();
            m_current->flight = flight;
            drive(m_current, flight, std::move(action));
        }
        if (!flight->done) co_await qCoro(&flight->signal, &detail::FlightSignal::landed);
        if (flight->error) std::rethrow_exception(flight->error);
        if constexpr (!std::is_void_v<T>) {
            // A copy for each caller: `co_return` of a shared value would move it.
            T value = *flight->value;
            co_return value;
        }
    }

    // Forgets the run under way: it still completes and its callers get its
    // result, but the next caller starts a new run.
    void forget() { m_current->flight.reset(); }

private:
    template <class Action>
    static QCoro::Task<> drive(std::shared_ptr<Current> current, std::shared_ptr<Flight> flight,
                               Action action) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await action();
                flight->value.emplace();
            } else {
                flight->value.emplace(co_await action());
            }
        } catch (...) {
            flight->error = std::current_exception();
        }
        flight->done = true;
        if (current->flight == flight) current->flight.reset();
        Q_EMIT flight->signal.landed();
    }

    std::shared_ptr<Current> m_current = std::make_shared<Current>();
};

}  // namespace quillon
