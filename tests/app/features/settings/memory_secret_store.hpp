/*
 * Keeps secrets in an ordered map and can be switched to report failed writes and removals while
 * reads go on working.
 */
#pragma once

#include "core/preferences/secret_store.hpp"

#include <map>

namespace quillon::test {

// The protected credential store in memory. Writes can be made to fail.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> get(const QString& key) const override {
        const auto found = m_values.find(key);
        if (found == m_values.end()) return std::nullopt;
        return found->second;
    }
    QStringList keys() const override {
        QStringList out;
        for (const auto& [key, value] : m_values) out << key;
        return out;
    }
    QCoro::Task<bool> set(const QString& key, QString value) override {
        // Returns before the map is touched, so the old value stays readable after a refused
        // write.
        if (m_failWrites) co_return false;
        m_values[key] = std::move(value);
        co_return true;
    }
    QCoro::Task<bool> remove(const QString& key) override {
        if (m_failWrites) co_return false;
        // Removing a key that is not there also counts as a success.
        m_values.erase(key);
        co_return true;
    }

    void setFailWrites(bool fail) { m_failWrites = fail; }

private:
    std::map<QString, QString> m_values;
    bool m_failWrites = false;
};

}  // namespace quillon::test
