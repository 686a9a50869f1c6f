#pragma once

#include "ui_engine/binary_messenger.hpp"

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace quillon {

// A result that a framework reports once, from any thread, and that
// coroutines on the UI thread wait for. The first report wins; waiters resume
// on the UI thread in a later turn of the loop, and only while the owner
// lives (a waiter of a destroyed owner never resumes).
template <class T>
class Completion : public std::enable_shared_from_this<Completion<T>> {
public:
    static std::shared_ptr<Completion> make(std::weak_ptr<void> owner) {
        return std::shared_ptr<Completion>(new Completion(std::move(owner)));
    }

    void resolve(T value) {
        platform::postToUiThread(
            [self = this->shared_from_this(), value = std::move(value)]() mutable {
                self->deliver(std::move(value));
            });
    }

    auto wait() {
        struct Awaiter {
            std::shared_ptr<Completion> self;
            bool await_ready() const noexcept { return self->m_value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) {
                self->m_waiters.push_back(handle);
            }
            T await_resume() { return *self->m_value; }
        };
        return Awaiter{this->shared_from_this()};
    }

private:
    explicit Completion(std::weak_ptr<void> owner) : m_owner(std::move(owner)) {}

    void deliver(T value) {
        if (m_value) return;
        m_value = std::move(value);
        if (m_owner.expired()) return;
        for (auto waiter : std::exchange(m_waiters, {})) waiter.resume();
    }

    std::weak_ptr<void> m_owner;
    std::optional<T> m_value;
    std::vector<std::coroutine_handle<>> m_waiters;
};

}  // namespace quillon
