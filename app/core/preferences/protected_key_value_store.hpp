#pragma once

#include "core/preferences/secret_store.hpp"

#include "key_value_store/key_value_store.hpp"

#include <memory>

namespace quillon {

// The store of the secret settings: their values live in the protected
// credential store. A value that an earlier install left under the same key
// in the plain settings store is still read, and is removed from there once
// the secret is written to the protected store.
class ProtectedKeyValueStore : public platform::KeyValueStore {
public:
    ProtectedKeyValueStore(std::shared_ptr<SecretStore> secrets, std::shared_ptr<platform::KeyValueStore> plain);

    std::optional<platform::StoredValue> get(const QString& key) const override;
    // The keys held in the protected store.
    QStringList keys() const override;
    // Only texts can be protected; any other kind is refused.
    QCoro::Task<bool> set(const QString& key, platform::StoredValue value) override;
    QCoro::Task<bool> remove(const QString& key) override;

private:
    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<platform::KeyValueStore> m_plain;
};

}  // namespace quillon
