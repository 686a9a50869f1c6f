/*
 * Serves the store's reads and writes straight from one ordered map. The write coroutines never
 * wait, and both test the fail switch first, so a refused change leaves the old value readable.
 */
#include "key_value_store/memory_key_value_store.hpp"

namespace quillon::platform {

std::optional<StoredValue> MemoryKeyValueStore::get(const QString& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

QStringList MemoryKeyValueStore::keys() const {
    QStringList out;
    for (const auto& [k, v] : m_values) out << k;
    return out;
}

QCoro::Task<bool> MemoryKeyValueStore::set(QString key, StoredValue value) {
    if (m_failWrites) co_return false;
    m_values[key] = std::move(value);
    co_return true;
}

QCoro::Task<bool> MemoryKeyValueStore::remove(QString key) {
    if (m_failWrites) co_return false;
    m_values.erase(key);
    co_return true;
}

}  // namespace quillon::platform
