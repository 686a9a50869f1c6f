#pragma once

#include "core/utils/wakeup.hpp"
#include "key_value_store/memory_key_value_store.hpp"

#include <memory>
#include <utility>

namespace quillon::test {

// A settings store whose writes wait, while a gate is set, until it opens.
class GatedStore : public platform::MemoryKeyValueStore {
public:
    QCoro::Task<bool> set(QString key, platform::StoredValue value) override {
        if (auto gate = m_gate) co_await *gate;
        co_return co_await MemoryKeyValueStore::set(key, std::move(value));
    }
    void hold() { m_gate = Wakeup::make(); }
    void open() {
        if (auto gate = std::exchange(m_gate, nullptr)) gate->fire();
    }

private:
    std::shared_ptr<Wakeup> m_gate;
};

}  // namespace quillon::test
