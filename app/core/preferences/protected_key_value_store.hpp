#pragma once

#include "credential_store/credential_store.hpp"
#include "key_value_store/key_value_store.hpp"

#include <map>
#include <memory>

namespace quillon {

// The store of the secret settings: their values live in the protected
// credential store, read once when opened so that reads are immediate like
// the settings store's. A value that an earlier install left under the same
// key in the plain settings store is still read, and is removed from there
// once the secret is written to the protected store.
class ProtectedKeyValueStore : public platform::KeyValueStore {
public:
    // `loaded` holds each key read at opening, with its text if it had one.
    ProtectedKeyValueStore(std::shared_ptr<platform::CredentialStore> credentials,
                           std::shared_ptr<platform::KeyValueStore> plain,
                           std::map<QString, std::optional<QString>> loaded);

    // Throws for a key that was not read at opening.
    std::optional<platform::StoredValue> get(const QString& key) const override;
    // The keys that hold a protected value.
    QStringList keys() const override;
    // Only texts can be protected; any other kind is refused.
    QCoro::Task<bool> set(QString key, platform::StoredValue value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    std::shared_ptr<platform::CredentialStore> m_credentials;
    std::shared_ptr<platform::KeyValueStore> m_plain;
    std::map<QString, std::optional<QString>> m_values;
};

}  // namespace quillon
