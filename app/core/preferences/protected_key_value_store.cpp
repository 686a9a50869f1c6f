/*
 * Serves secret texts from an in-memory map, with the plain settings store as the fallback for
 * reads. Writes and removals go to the credential store first and change the map only once that
 * has succeeded, so a failed call leaves later reads as they were. The plain store is touched
 * last, and only if it still holds the key.
 */
#include "core/preferences/protected_key_value_store.hpp"

#include <stdexcept>

namespace quillon {

ProtectedKeyValueStore::ProtectedKeyValueStore(
    std::shared_ptr<platform::CredentialStore> credentials,
    std::shared_ptr<platform::KeyValueStore> plain,
    std::map<QString, std::optional<QString>> loaded)
    : m_credentials(std::move(credentials)),
      m_plain(std::move(plain)),
      m_values(std::move(loaded)) {}

// A key without an entry throws, an entry with text returns that text, and an entry without text
// defers to the plain store.
std::optional<platform::StoredValue> ProtectedKeyValueStore::get(const QString& key) const {
    const auto found = m_values.find(key);
    if (found == m_values.end())
        throw std::logic_error("protected setting " + key.toStdString() +
                               " was not read when the store opened");
    if (found->second) return platform::StoredValue(*found->second);
    return m_plain->get(key);
}

QStringList ProtectedKeyValueStore::keys() const {
    QStringList out;
    for (const auto& [key, value] : m_values)
        if (value) out << key;
    return out;
}

QCoro::Task<bool> ProtectedKeyValueStore::set(QString key, platform::StoredValue value) {
    const auto* text = std::get_if<QString>(&value);
    if (!text) co_return false;
    const QString secret = *text;
    auto credentials = m_credentials;
    auto plain = m_plain;
    const auto written = co_await credentials->write(key, secret);
    if (!written) co_return false;
    // This also adds an entry for a key that was not loaded at opening, so get() no longer throws
    // for it.
    m_values[key] = secret;
    // The clear-text copy goes once the protected one is safe.
    if (plain->get(key)) {
        const bool cleared = co_await plain->remove(key);
        (void)cleared;  // the protected value is read first either way
    }
    co_return true;
}

QCoro::Task<bool> ProtectedKeyValueStore::remove(QString key) {
    auto credentials = m_credentials;
    auto plain = m_plain;
    const auto removed = co_await credentials->remove(key);
    if (!removed) co_return false;
    // The entry stays, without text, because get() throws for a key that has none. If clearing the
    // plain copy then fails, the result is false and get() returns that copy.
    m_values[key] = std::nullopt;
    if (!plain->get(key)) co_return true;
    const bool cleared = co_await plain->remove(key);
    co_return cleared;
}

}  // namespace quillon
