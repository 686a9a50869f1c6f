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
    // While set, the store acts as a locked keyring that nothing can unlock:
    // a key that holds a value can be neither read nor removed, no write
    // lands, and a key that holds nothing still reads as nothing.
    void setLocked(bool locked) { m_locked = locked; }

private:
    std::map<QString, QString> m_values;
    bool m_failing = false;
    bool m_locked = false;
};

}  // namespace quillon::platform
