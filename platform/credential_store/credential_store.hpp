#pragma once

#include <QString>

#include <QCoroTask>

#include <expected>
#include <optional>

namespace quillon::platform {

// A failed store call gives a text saying why; it never holds a stored value.
template <class T>
using CredentialResult = std::expected<T, QString>;

// The platform's protected store for secrets (tokens, keys), by key. Calls
// are asynchronous, complete on the calling thread and take effect in the
// order they were made; the store never blocks the calling thread.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored text (possibly empty), or nothing when the key holds none.
    virtual QCoro::Task<CredentialResult<std::optional<QString>>> read(QString key) = 0;
    virtual QCoro::Task<CredentialResult<void>> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<CredentialResult<void>> remove(QString key) = 0;
};

}  // namespace quillon::platform
