#include "core/preferences/protected_key_value_store.hpp"

namespace quillon {

ProtectedKeyValueStore::ProtectedKeyValueStore(std::shared_ptr<SecretStore> secrets,
                                               std::shared_ptr<platform::KeyValueStore> plain)
    : m_secrets(std::move(secrets)), m_plain(std::move(plain)) {}

std::optional<platform::StoredValue> ProtectedKeyValueStore::get(const QString& key) const {
    if (auto secret = m_secrets->get(key)) return platform::StoredValue(std::move(*secret));
    return m_plain->get(key);
}

QStringList ProtectedKeyValueStore::keys() const { return m_secrets->keys(); }

QCoro::Task<bool> ProtectedKeyValueStore::set(const QString& key, platform::StoredValue value) {
    const auto* text = std::get_if<QString>(&value);
    if (!text) co_return false;
    auto secrets = m_secrets;
    auto plain = m_plain;
    const bool stored = co_await secrets->set(key, *text);
    if (!stored) co_return false;
    // The clear-text copy goes once the protected one is safe.
    if (plain->get(key)) {
        const bool cleared = co_await plain->remove(key);
        (void)cleared;  // the protected value is read first either way
    }
    co_return true;
}

QCoro::Task<bool> ProtectedKeyValueStore::remove(const QString& key) {
    auto secrets = m_secrets;
    auto plain = m_plain;
    const bool removed = co_await secrets->remove(key);
    if (!plain->get(key)) co_return removed;
    const bool cleared = co_await plain->remove(key);
    co_return removed && cleared;
}

}  // namespace quillon
