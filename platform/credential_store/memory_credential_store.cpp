/*
 * Answers credential calls from a map in memory, testing the failing switch before the locked one,
 * so with both set the caller gets the message for failing.
 */
#include "credential_store/memory_credential_store.hpp"

namespace quillon::platform {

namespace {
const QString kUnavailable = QStringLiteral("the credential store is unavailable");
const QString kLocked = QStringLiteral("the keyring is locked");
}

QCoro::Task<CredentialResult<std::optional<QString>>> MemoryCredentialStore::read(
    QString key) {
    if (m_failing) co_return std::unexpected(kUnavailable);
    const auto it = m_values.find(key);
    // The key is looked up before the lock counts, since only a held key is refused.
    if (m_locked && it != m_values.end()) co_return std::unexpected(kLocked);
    co_return it == m_values.end() ? std::nullopt : std::optional<QString>(it->second);
}

QCoro::Task<CredentialResult<void>> MemoryCredentialStore::write(QString key,
                                                                 QString value) {
    if (m_failing) co_return std::unexpected(kUnavailable);
    if (m_locked) co_return std::unexpected(kLocked);
    // Replaces an earlier value. Empty text is stored like other text and reads back as an empty
    // string, not as nothing.
    m_values[key] = value;
    co_return CredentialResult<void>();
}

QCoro::Task<CredentialResult<void>> MemoryCredentialStore::remove(QString key) {
    if (m_failing) co_return std::unexpected(kUnavailable);
    if (m_locked && m_values.contains(key)) co_return std::unexpected(kLocked);
    m_values.erase(key);
    co_return CredentialResult<void>();
}

}  // namespace quillon::platform
