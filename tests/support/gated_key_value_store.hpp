#pragma once

#include "core/utils/wakeup.hpp"
#include "key_value_store/memory_key_value_store.hpp"

#include <memory>
#include <utility>

namespace quillon::test {

// A settings store in memory whose writes wait, while the gate is held,
// until it opens; they then go on at a later turn of the event loop.
class GatedKeyValueStore : public platform::MemoryKeyValueStore {
public:
    QCoro::Task<bool> set(QString key, platform::StoredValue value) override {
        if (const auto gate = m_gate) {
            ++m_waiting;
            co_await *gate;
            --m_waiting;
        }
        co_return co_await MemoryKeyValueStore::set(std::move(key), std::move(value));
    }

    void hold() {
        if (!m_gate) m_gate = Wakeup::make();
    }
    void open() {
        if (auto gate = std::exchange(m_gate, nullptr)) gate->fire();
    }
    // The writes waiting at the gate now.
    int waiting() const { return m_waiting; }

private:
    std::shared_ptr<Wakeup> m_gate;
    int m_waiting = 0;
};

}  // namespace quillon::test
