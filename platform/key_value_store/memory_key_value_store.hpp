#pragma once

#include "key_value_store/key_value_store.hpp"

#include <map>

namespace quillon::platform {

// Keeps values in memory only; for tests. Writes can be made to fail.
class MemoryKeyValueStore : public KeyValueStore {
public:
    std::optional<StoredValue> get(const QString& key) const override;
    QStringList keys() const override;
    QCoro::Task<bool> set(QString key, StoredValue value) override;
    QCoro::Task<bool> remove(QString key) override;

    // While set, every write and removal reports false and changes nothing.
    void setFailWrites(bool fail) { m_failWrites = fail; }

private:
    std::map<QString, StoredValue> m_values;
    bool m_failWrites = false;
};

}  // namespace quillon::platform
