#include "credential_store/memory_credential_store.hpp"

namespace quillon::platform {

namespace {
const QString kUnavailable = QStringLiteral("the credential store is unavailable");
}

QCoro::Task<CredentialResult<std::optional<QString>>> MemoryCredentialStore::read(
    QString key) {
    if (m_failing) co_return std::unexpected(kUnavailable);
    const auto it = m_values.find(key);
    co_return it == m_values.end() ? std::nullopt : std::optional<QString>(it->second);
}

QCoro::Task<CredentialResult<void>> MemoryCredentialStore::write(QString key,
                                                                 QString value) {
    if (m_failing) co_return std::unexpected(kUnavailable);
    m_values[key] = value;
    co_return CredentialResult<void>();
}

QCoro::Task<CredentialResult<void>> MemoryCredentialStore::remove(QString key) {
    if (m_failing) co_return std::unexpected(kUnavailable);
    m_values.erase(key);
    co_return CredentialResult<void>();
}

}  // namespace quillon::platform
