#pragma once

#include "core/model/failure.hpp"
#include "core/model/result.hpp"
#include "core/state/flow.hpp"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace quillon {

// Raised by a holder's wait once the holder, or a holder its lifeline names,
// is gone. It carries the holder's "released" failure, so a catch-all that
// turns errors into failures gives that one; a catch-all that goes on to
// touch the holder lets it through first (`catch (const HolderGone&) { throw; }`).
class HolderGone : public FailureException {
public:
    using FailureException::FailureException;
};

// What code that is no holder's coroutine asks after each wait: whether the
// holders it runs over still exist. A holder's own coroutines return
// `Flow<T>` (core/state/flow.hpp), which asks by itself; this is for an
// object that is no holder (the profile repository):
//
//   Fallible<void> Repo::remove(QString id) {
//       return m_life.endsReleased(removing(std::move(id)));
//   }
//   Fallible<void> Repo::removing(QString id) {
//       const Lifeline life = m_life;
//       const auto removed = co_await life(m_rows.remove(id));  // HolderGone when gone
//       ...
//   }
//
// A holder reads as gone from the start of its destruction.
class Lifeline {
public:
    // Follows the QObject holders; a flow raises `released` once one is gone.
    Lifeline(Failure released, std::initializer_list<const QObject*> holders);
    // The same for holders whose flows end quietly, where "holder released"
    // is all the failure needs to say.
    explicit Lifeline(std::initializer_list<const QObject*> holders);
    // The same for an owner that is no QObject, followed by a token it keeps.
    Lifeline(Failure released, std::weak_ptr<const void> owner,
             std::initializer_list<const QObject*> holders);

    // This lifeline following `holder` too: one the flow took after its build.
    Lifeline also(const QObject* holder) const;

    bool gone() const;
    const Failure& released() const { return m_followed->released; }
    // Raises HolderGone when something followed is gone.
    void require() const;

    // Awaits `task`; the flow goes on with its value (or its exception) only
    // while everything followed exists, and gets HolderGone otherwise.
    template <class T>
    QCoro::Task<T> operator()(QCoro::Task<T> task) const {
        return after(*this, std::move(task));
    }
    template <class T, auto F>
    QCoro::Task<T> operator()(BasicFlow<T, F> flow) const {
        return after(*this, std::move(flow).task());
    }

    // The entry point of a flow that ends quietly: the flow's outcome, or the
    // empty one (nothing, success, no value) when this lifeline's holder went.
    template <class T>
        requires(std::is_void_v<T> || std::is_default_constructible_v<T>)
    QCoro::Task<T> endsQuietly(QCoro::Task<T> flow) const {
        return endingQuietly(*this, std::move(flow));
    }
    // The entry point of a flow that fails once its holder went: the released failure then.
    template <class T>
    Fallible<T> endsReleased(Fallible<T> flow) const {
        return endingReleased(*this, std::move(flow));
    }

private:
    struct Followed {
        Failure released;
        std::vector<QPointer<const QObject>> holders;
        std::vector<std::shared_ptr<const Lifespan>> spans;
        std::optional<std::weak_ptr<const void>> owner;
    };

    template <class T>
    static QCoro::Task<T> after(Lifeline life, QCoro::Task<T> task) {
        // The holder's going outweighs what the task raised: a handler of
        // that would touch the holder.
        std::exception_ptr error;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
            life.require();
            if (error) std::rethrow_exception(error);
        } else {
            std::optional<T> value;
            try {
                value.emplace(co_await std::move(task));
            } catch (...) {
                error = std::current_exception();
            }
            life.require();
            if (error) std::rethrow_exception(error);
            co_return std::move(*value);
        }
    }

    template <class T>
    static QCoro::Task<T> endingQuietly(Lifeline life, QCoro::Task<T> flow) {
        try {
            co_return co_await std::move(flow);
        } catch (const HolderGone&) {
            if (!life.gone()) throw;
        }
        if constexpr (!std::is_void_v<T>) co_return T{};
    }

    template <class T>
    static Fallible<T> endingReleased(Lifeline life, Fallible<T> flow) {
        try {
            co_return co_await std::move(flow);
        } catch (const HolderGone&) {
            if (!life.gone()) throw;
        }
        co_return fail(life.released());
    }

    std::shared_ptr<const Followed> m_followed;
};

}  // namespace quillon
