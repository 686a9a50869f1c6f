#pragma once

#include "credential_store/credential_store.hpp"

#include <map>

namespace quillon::platform {

// Keeps credentials in memory only; for tests. Calls can be made to fail.
class MemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<CredentialResult<std::optional<QString>>> read(QString key) override;
    QCoro::Task<CredentialResult<void>> write(QString key, QString value) override;
    QCoro::Task<CredentialResult<void>> remove(QString key) override;

    // While set, every call fails and changes nothing.
    void setFailing(bool failing) { m_failing = failing; }

private:
    std::map<QString, QString> m_values;
    bool m_failing = false;
};

}  // namespace quillon::platform
