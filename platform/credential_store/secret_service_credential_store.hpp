#pragma once

#include "credential_store/credential_store.hpp"

#include <QFuture>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace quillon::platform {

// The Secret Service (the desktop keyring) through libsecret. Items carry the
// schema "app.quillon.Credential" with the attribute "key" and live in the
// default collection. The blocking library calls run one at a time on a
// worker thread of the store's own, which also opens libsecret at the first
// call: the program does not pay for loading it before the keyring is used.
// When the keyring daemon was restarted, the service and session opened
// first are gone: a call that finds so opens them anew and runs once more.
// A read or a removal of a locked item asks the desktop, once, to unlock it,
// and fails saying the keyring is locked when it stays so.
class SecretServiceCredentialStore : public CredentialStore {
public:
    explicit SecretServiceCredentialStore(QString library = QStringLiteral("libsecret-1.so.0"));
    // Waits for the calls already made.
    ~SecretServiceCredentialStore() override;

    QCoro::Task<CredentialResult<std::optional<QString>>> read(QString key) override;
    QCoro::Task<CredentialResult<void>> write(QString key, QString value) override;
    QCoro::Task<CredentialResult<void>> remove(QString key) override;

private:
    template <class T>
    QFuture<T> onWorker(std::function<T()> job);

    struct Library;
    const Library& loaded();

    QString m_libraryFile;
    std::unique_ptr<Library> m_library;
    QThreadPool m_worker;
};

}  // namespace quillon::platform
