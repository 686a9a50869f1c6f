#pragma once

#include "core/model/result.hpp"

#include <QCoroTask>
#include <QPointer>

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quillon {

class Holder;

// Whether a holder (or the container) has begun to go. Set before the first
// of its members goes, so a flow resumed inside its destruction sees it.
struct Lifespan {
    bool ending = false;
    // What a fallible flow of the holder ends with once it went.
    Failure released = PlainError{QStringLiteral("holder released")};
};

namespace flow_detail {

std::shared_ptr<const Lifespan> spanOf(const Holder& holder);
std::shared_ptr<const Lifespan> containerSpanOf(const Holder& holder);

// The class an argument of a coroutine names through references, pointers,
// QPointer, the standard's shared and weak pointers and reference_wrapper
// (std::ref): a holder reached by any of them may go while the coroutine
// waits.
template <class T>
struct Named {
    using type = T;
};
template <class T>
struct Named<T*> : Named<std::remove_cv_t<T>> {};
template <class T>
struct Named<QPointer<T>> : Named<std::remove_cv_t<T>> {};
template <class T>
struct Named<std::shared_ptr<T>> : Named<std::remove_cv_t<T>> {};
template <class T>
struct Named<std::weak_ptr<T>> : Named<std::remove_cv_t<T>> {};
template <class T>
struct Named<std::reference_wrapper<T>> : Named<std::remove_cv_t<T>> {};
template <class A>
using NamedClass = typename Named<std::remove_cvref_t<A>>::type;

// Picks the coroutines whose arguments may reach a holder: a holder, a
// closure that captured one's `this` (GCC names that member `__this`), or a
// class still incomplete, which may be either. Only a first sieve: what it
// answers is kept for the rest of the unit, so the verdict waits for the
// unit's end (`checkArguments`), when every class of it is complete.
template <class C>
concept MayBeHolderClass = std::is_class_v<C> && (!requires { sizeof(C); } ||
                                                  std::is_base_of_v<Holder, C> ||
                                                  requires(C & c) { c.__this; });
template <class A>
concept MayReachHolder = MayBeHolderClass<NamedClass<A>>;

enum class Reach { nothing, holder, capturedHolder, incomplete };

// What an argument reaches. Only ever instantiated at the unit's end. A
// closure's captures count only for the coroutine lambda itself (its first
// argument, by reference): one handed by value to a plain task is called by
// it before its first wait (SingleFlight, SingleCall).
template <class A, bool own = false>
consteval Reach reachOf() {
    using C = std::remove_cv_t<NamedClass<A>>;
    if constexpr (!std::is_class_v<C>) {
        return Reach::nothing;
    } else if constexpr (!requires { sizeof(C); }) {
        return Reach::incomplete;
    } else if constexpr (std::is_base_of_v<Holder, C>) {
        return Reach::holder;
    } else if constexpr (own && requires(C & c) { c.__this; }) {
        using Captured = std::remove_cv_t<NamedClass<decltype(std::declval<C&>().__this)>>;
        return std::is_base_of_v<Holder, Captured> ? Reach::capturedHolder : Reach::nothing;
    } else {
        return Reach::nothing;
    }
}

// The verdict on a coroutine's arguments that are no holder of its own.
// Called by a function template's body, which GCC instantiates at the end of
// the unit, so the order of a unit (or of a batch of files) changes nothing.
template <class... A>
consteval void checkArguments() {
    static_assert(((reachOf<A>() != Reach::incomplete) && ...),
                  "a coroutine takes a class that is incomplete in this unit and may be a holder: "
                  "include its definition");
    static_assert(((reachOf<A>() != Reach::holder) && ...),
                  "a coroutine takes a holder (by reference, pointer or QPointer) that nothing "
                  "follows: a holder's coroutine is its member returning quillon::Flow<T> "
                  "(core/state/flow.hpp), which ends once the holder goes; a plain task that "
                  "only reads a holder before its first wait takes ReadAtStart<H>");
}

// Checks a plain task's arguments where the unit ends.
template <class First, class... Rest>
void checkPlainTask() {
    static_assert(reachOf<First, std::is_reference_v<First>>() != Reach::capturedHolder,
                  "a coroutine lambda captured a holder's this and would run on after the holder "
                  "went: make it the holder's member returning quillon::Flow<T>");
    checkArguments<First, Rest...>();
}
// Asks for its argument's body, so that GCC instantiates it (at the unit's end).
consteval bool checkedAtTheEnd(void (*)()) {
    return true;
}

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<std::expected<T, Failure>> : std::true_type {};

// The outcome of a flow whose holder went: the released failure, or the
// empty outcome.
template <class T>
T releasedOutcome(const Failure& released) {
    if constexpr (IsResult<T>::value) {
        return fail(released);
    } else {
        static_assert(std::is_default_constructible_v<T>,
                      "a flow's value must have an empty form for when its holder went");
        return T{};
    }
}

// The awaiter behind `co_await x`, as the coroutine machinery would pick it.
template <class A>
decltype(auto) awaiterOf(A&& a) {
    if constexpr (requires { std::forward<A>(a).operator co_await(); })
        return std::forward<A>(a).operator co_await();
    else if constexpr (requires { operator co_await(std::forward<A>(a)); })
        return operator co_await(std::forward<A>(a));
    else if constexpr (requires {
                           typename QCoro::detail::awaiter_type<std::remove_cvref_t<A>>::type;
                       })
        return QCoro::detail::awaiter_type_t<std::remove_cvref_t<A>>{a};
    else
        return std::forward<A>(a);
}

// Runs when a wait of a flow ends, before the flow's own code: resumes the
// flow while everything it follows is there, ends it otherwise. One per flow,
// made at its first wait that suspends.
struct Gate {
    struct promise_type {
        Gate get_return_object() {
            return Gate{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

template <class P>
struct Pass {
    P* promise;
    bool await_ready() const noexcept { return false; }
    // Nothing of this awaiter or the gate is touched after the flow ran: the
    // flow may end and take the gate with it.
    void await_suspend(std::coroutine_handle<>) const { promise->pass(); }
    void await_resume() const noexcept {}
};

template <class P>
Gate gateOf(P* promise) {
    for (;;) co_await Pass<P>{promise};
}

// A holder named by the flow: `co_await alsoFollow(holder)`.
template <class H>
struct Following {
    H* holder;
};

template <class T>
struct Ready {
    T value;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    T await_resume() { return std::forward<T>(value); }
};

enum class Follows { holder, container, nothing };

template <class T, Follows F>
class FlowPromise;

}  // namespace flow_detail

// The one form of a holder's coroutine (a member, or a function handed the
// holder first). It starts at once, like a QCoro task, and checks after every
// wait whether its holder, a holder it named, or the container has begun to
// go; then it ends there without running another line of it: a fallible flow
// (`Flow<Result<T>>`) with the holder's released failure, any other with its
// empty outcome (nothing, false, no value). Awaited by any coroutine; given
// where a `QCoro::Task` is asked for, it becomes one. Its frame goes when
// what it awaits ends, after the holder perhaps: nothing in it touches the
// holder in its destructor. The flow rule and this compiler's coroutine rules
// are in core/utils/README.md.
template <class T, flow_detail::Follows F>
class BasicFlow {
public:
    using promise_type = flow_detail::FlowPromise<T, F>;
    using value_type = T;

    explicit BasicFlow(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    BasicFlow(BasicFlow&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    BasicFlow& operator=(BasicFlow&& other) noexcept {
        if (this != &other) {
            drop();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    BasicFlow(const BasicFlow&) = delete;
    BasicFlow& operator=(const BasicFlow&) = delete;
    // A flow let go of before it ended runs on by itself.
    ~BasicFlow() { drop(); }

    bool isReady() const { return !m_handle || m_handle.promise().finished(); }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::coroutine_handle<promise_type> flow;
            bool await_ready() const noexcept { return flow.promise().finished(); }
            void await_suspend(std::coroutine_handle<> waiter) const noexcept {
                flow.promise().setContinuation(waiter);
            }
            T await_resume() const { return flow.promise().take(); }
        };
        return Awaiter{m_handle};
    }

    // The same flow as a plain task, for a parameter or a slot that takes one.
    QCoro::Task<T> task() && { return awaiting(std::move(*this)); }
    operator QCoro::Task<T>() && { return awaiting(std::move(*this)); }  // NOLINT

private:
    static QCoro::Task<T> awaiting(BasicFlow flow) { co_return co_await std::move(flow); }

    void drop() {
        if (m_handle && m_handle.promise().letGo()) m_handle.destroy();
        m_handle = {};
    }

    std::coroutine_handle<promise_type> m_handle;
};

// A flow that ends once its holder went.
template <class T = void>
using Flow = BasicFlow<T, flow_detail::Follows::holder>;
template <class T = void>
using FallibleFlow = Flow<Result<T>>;
// A flow that finishes its work when only its holder goes, and ends only
// when the container goes. Its code after the first wait touches nothing of
// the holder: what it needs is in its frame.
template <class T = void>
using FinishingFlow = BasicFlow<T, flow_detail::Follows::container>;
// A flow that after its first wait uses only what its frame holds (a store
// taken by shared pointer): it finishes its writes even when the container
// goes.
template <class T = void>
using SelfContainedFlow = BasicFlow<T, flow_detail::Follows::nothing>;

// Names another holder the flow goes on using across waits:
//   auto& storage = co_await alsoFollow(container().get<AuthStorage>());
// Needed only for a holder that can go before the flow's own (an
// auto-disposed one); the container's going ends every flow anyway.
template <class H>
requires std::derived_from<H, Holder> flow_detail::Following<H> alsoFollow(H& holder) {
    return {&holder};
}

// The one way a plain task takes a holder: a start that may come after the
// holder went (a dialog's reset, a worker's cycle), reads it once before its
// first wait and touches nothing of it after.
//   static QCoro::Task<> cycle(ReadAtStart<X> start) {
//       X* holder = std::move(start).take();
//       if (holder) co_await holder->step();   // nothing of it from here on
//   }
template <class H>
class ReadAtStart {
public:
    ReadAtStart(H* holder) : m_holder(holder) {}                    // NOLINT
    ReadAtStart(QPointer<H> holder) : m_holder(std::move(holder)) {}  // NOLINT

    // The holder, or null once it went; there is one reading.
    H* take() && { return std::exchange(m_holder, nullptr).data(); }

private:
    QPointer<H> m_holder;
};

namespace flow_detail {

template <class T>
class FlowResult {
public:
    void unhandled_exception() { m_result.template emplace<2>(std::current_exception()); }
    void return_value(T value) { m_result.template emplace<1>(std::move(value)); }
    T take() {
        if (m_result.index() == 2) std::rethrow_exception(std::get<2>(m_result));
        return std::move(std::get<1>(m_result));
    }

protected:
    void setReleased(const Failure& released) {
        m_result.template emplace<1>(releasedOutcome<T>(released));
    }

private:
    std::variant<std::monostate, T, std::exception_ptr> m_result;
};

template <>
class FlowResult<void> {
public:
    void unhandled_exception() { m_error = std::current_exception(); }
    void return_void() {}
    void take() {
        if (m_error) std::rethrow_exception(m_error);
    }

protected:
    void setReleased(const Failure&) {}

private:
    std::exception_ptr m_error;
};

template <class T, Follows F>
class FlowPromise : public FlowResult<T> {
    using Handle = std::coroutine_handle<FlowPromise>;

public:
    // Judged at the unit's end, like a plain task's arguments: the first is
    // the holder (`*this`, or a holder handed first by reference), and no
    // other reaches one.
    template <class Self, class... Args>
    explicit FlowPromise(Self& self, Args&...) {
        using H = std::remove_cvref_t<Self>;
        if constexpr (requires { sizeof(H); }) {
            if constexpr (std::is_base_of_v<Holder, H>) {
                checkArguments<Args...>();
                m_own = spanOf(self);
                m_container = containerSpanOf(self);
            } else {
                static_assert(std::is_base_of_v<Holder, H>,
                              "a flow's first argument is its holder: a member's *this, or a "
                              "holder taken first by reference");
            }
        } else {
            static_assert(requires { sizeof(H); },
                          "a flow's first argument is a class incomplete in this unit: include "
                          "its definition");
        }
    }

    ~FlowPromise() {
        if (m_gate) m_gate.destroy();
    }

    BasicFlow<T, F> get_return_object() { return BasicFlow<T, F>(Handle::from_promise(*this)); }
    std::suspend_never initial_suspend() const noexcept { return {}; }

    auto final_suspend() const noexcept {
        struct Final {
            bool await_ready() const noexcept { return false; }
            void await_suspend(Handle flow) const noexcept { flow.promise().complete(); }
            void await_resume() const noexcept {}
        };
        return Final{};
    }

    // Every wait goes through the gate.
    template <class A>
    auto await_transform(A&& awaitable) {
        return Checked<decltype(awaiterOf(std::forward<A>(awaitable)))>{
            awaiterOf(std::forward<A>(awaitable)), this};
    }
    template <class H>
    auto await_transform(Following<H> named) {
        m_named.push_back(spanOf(*named.holder));
        return Checked<Ready<H&>>{Ready<H&>{*named.holder}, this};
    }

    bool finished() const { return m_finished; }
    void setContinuation(std::coroutine_handle<> waiter) { m_continuation = waiter; }
    // The flow object let go: true when the frame is to be destroyed now.
    bool letGo() { return std::exchange(m_letGo, true); }

    bool gone() const {
        if (F == Follows::nothing) return false;
        if (m_container->ending) return true;
        if (F == Follows::holder && m_own->ending) return true;
        for (const auto& named : m_named)
            if (named->ending) return true;
        return false;
    }

    // Called by the gate when a wait ended.
    void pass() {
        if (!gone()) {
            Handle::from_promise(*this).resume();
            return;
        }
        this->setReleased(m_own->released);
        complete();
    }

private:
    template <class Awaiter>
    struct Checked {
        Awaiter inner;
        FlowPromise* promise;
        bool ready = false;

        bool await_ready() {
            ready = inner.await_ready();
            return ready && !promise->gone();
        }
        void await_suspend(std::coroutine_handle<>) {
            const std::coroutine_handle<> gate = promise->gate();
            if (ready) {
                gate.resume();
                return;
            }
            using Suspended = decltype(inner.await_suspend(gate));
            if constexpr (std::is_void_v<Suspended>) {
                inner.await_suspend(gate);
            } else if constexpr (std::is_same_v<Suspended, bool>) {
                if (!inner.await_suspend(gate)) gate.resume();
            } else {
                inner.await_suspend(gate).resume();
            }
        }
        decltype(auto) await_resume() { return inner.await_resume(); }
    };

    std::coroutine_handle<> gate() {
        if (!m_gate) m_gate = gateOf(this).handle;
        return m_gate;
    }

    // The flow ended (or was ended): its waiter goes on, then the frame goes
    // unless the flow object still holds it.
    void complete() {
        m_finished = true;
        if (auto waiter = std::exchange(m_continuation, {})) waiter.resume();
        if (letGo()) Handle::from_promise(*this).destroy();
    }

    std::shared_ptr<const Lifespan> m_own;
    std::shared_ptr<const Lifespan> m_container;
    std::vector<std::shared_ptr<const Lifespan>> m_named;
    std::coroutine_handle<> m_continuation;
    std::coroutine_handle<Gate::promise_type> m_gate;
    bool m_finished = false;
    bool m_letGo = false;
};

}  // namespace flow_detail

}  // namespace quillon

// A plain task that takes a holder, by reference, pointer or QPointer, in
// any place (a member's `this` too), or a coroutine lambda that captured a
// holder's `this`, does not build: it would run on after the holder went.
template <class T, class... Args>
requires(quillon::flow_detail::MayReachHolder<Args> || ...)
struct std::coroutine_traits<QCoro::Task<T>, Args...> {
    static_assert(quillon::flow_detail::checkedAtTheEnd(&quillon::flow_detail::checkPlainTask<Args...>));
    using promise_type = typename QCoro::Task<T>::promise_type;
};
