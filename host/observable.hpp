#pragma once

#include <functional>
#include <map>
#include <memory>

namespace quillon {

// A value whose every assignment, repeats included, reaches its subscribers;
// a new subscriber gets the current value at once.
template <class T>
class Observable {
    struct Shared {
        std::map<int, std::function<void(const T&)>> subscribers;
        int next = 0;
    };

public:
    // Ends its subscription when reset or destroyed.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<Shared> shared, int id)
            : m_shared(std::move(shared)), m_id(id) {}
        Subscription(Subscription&& o) noexcept : m_shared(std::move(o.m_shared)), m_id(o.m_id) {
            o.m_shared.reset();
        }
        Subscription& operator=(Subscription&& o) noexcept {
            if (this != &o) {
                reset();
                m_shared = std::move(o.m_shared);
                m_id = o.m_id;
                o.m_shared.reset();
            }
            return *this;
        }
        ~Subscription() { reset(); }

        void reset() {
            if (auto shared = m_shared.lock()) shared->subscribers.erase(m_id);
            m_shared.reset();
        }
        bool isActive() const { return !m_shared.expired(); }

    private:
        std::weak_ptr<Shared> m_shared;
        int m_id = 0;
    };

    explicit Observable(T initial) : m_value(std::move(initial)) {}

    const T& value() const { return m_value; }

    void set(T value) {
        m_value = std::move(value);
        // A subscriber may end its own or another subscription while it runs.
        auto subscribers = m_shared->subscribers;
        for (const auto& [id, onValue] : subscribers)
            if (m_shared->subscribers.contains(id)) onValue(m_value);
    }

    [[nodiscard]] Subscription subscribe(std::function<void(const T&)> onValue) {
        const int id = m_shared->next++;
        m_shared->subscribers[id] = onValue;
        onValue(m_value);
        return Subscription(m_shared, id);
    }

private:
    T m_value;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

}  // namespace quillon
