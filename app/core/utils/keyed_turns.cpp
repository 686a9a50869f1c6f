/*
 * Queues coroutines per key and passes each key from holder to holder. take enters a free key at
 * once or waits in its queue; destroying the returned Turn wakes the next waiter or frees the key.
 */
#include "core/utils/keyed_turns.hpp"

#include <utility>

namespace quillon {

KeyedTurns::Turn::Turn(Turn&& o) noexcept
    : m_queues(std::exchange(o.m_queues, nullptr)), m_key(std::move(o.m_key)) {}

KeyedTurns::Turn& KeyedTurns::Turn::operator=(Turn&& o) noexcept {
    if (this != &o) {
        // The turn held so far is given up before the new one is taken over.
        release();
        m_queues = std::exchange(o.m_queues, nullptr);
        m_key = std::move(o.m_key);
    }
    return *this;
}

KeyedTurns::Turn::~Turn() {
    release();
}

void KeyedTurns::Turn::release() {
    // Clearing the pointer first makes a second release, or that of a moved-from turn, do nothing.
    auto queues = std::exchange(m_queues, nullptr);
    if (!queues) return;
    const auto it = queues->byKey.find(m_key);
    if (it == queues->byKey.end()) return;
    if (it->second.empty()) {
        queues->byKey.erase(it);
        return;
    }
    // Handed straight to the next in line, so nobody can slip in between.
    auto next = std::move(it->second.front());
    it->second.pop_front();
    next->fire();
}

QCoro::Task<KeyedTurns::Turn> KeyedTurns::take(QString key) {
    // This copy keeps the queues alive while the coroutine is suspended.
    auto queues = m_queues;
    const auto it = queues->byKey.find(key);
    if (it == queues->byKey.end()) {
        // An empty queue marks the key as held with nobody waiting.
        queues->byKey.emplace(key, std::deque<std::shared_ptr<Wakeup>>{});
        co_return Turn(queues, key);
    }
    auto wake = Wakeup::make();
    it->second.push_back(wake);
    co_await *wake;
    co_return Turn(queues, key);
}

bool KeyedTurns::busy(const QString& key) const {
    return m_queues->byKey.contains(key);
}

}  // namespace quillon
