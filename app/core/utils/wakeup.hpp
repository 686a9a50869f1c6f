#pragma once

#include <coroutine>
#include <memory>
#include <vector>

namespace quillon {

// A one-shot event coroutines can wait for. Firing it (once, from any of
// several places) resumes its waiters on a later turn of the event loop, so
// the code that fires goes on undisturbed. Share it by pointer.
class Wakeup : public std::enable_shared_from_this<Wakeup> {
public:
    static std::shared_ptr<Wakeup> make() { return std::shared_ptr<Wakeup>(new Wakeup()); }
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void fire();
    bool fired() const { return m_fired; }

    // The compiler may copy an awaiter, so it only points at the event.
    struct Awaiter {
        Wakeup* event;
        bool await_ready() const noexcept { return event->m_fired; }
        void await_suspend(std::coroutine_handle<> waiter) { event->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    Wakeup() = default;

    bool m_fired = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

}  // namespace quillon
