#pragma once

#include "credential_store/credential_store.hpp"

#include <QFuture>
#include <QThreadPool>

#include <functional>

namespace quillon::platform {

// The Secret Service (the desktop keyring) through libsecret. Items carry the
// schema "app.quillon.Credential" with the attribute "key" and live in the
// default collection. The blocking library calls run one at a time on a
// worker thread of the store's own.
class SecretServiceCredentialStore : public CredentialStore {
public:
    SecretServiceCredentialStore();
    // Waits for the calls already made.
    ~SecretServiceCredentialStore() override;

    QCoro::Task<CredentialResult<std::optional<QString>>> read(const QString& key) override;
    QCoro::Task<CredentialResult<void>> write(const QString& key, const QString& value) override;
    QCoro::Task<CredentialResult<void>> remove(const QString& key) override;

private:
    template <class T>
    QFuture<T> onWorker(std::function<T()> job);

    QThreadPool m_worker;
};

}  // namespace quillon::platform
