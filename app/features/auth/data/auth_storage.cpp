#include "features/auth/data/auth_storage.hpp"

#include "credential_store/secret_service_credential_store.hpp"

namespace quillon {

namespace {
// The store's reason names the key at most, never the value.
[[noreturn]] void raise(const QString& what, const QString& key, const QString& reason) {
    throw FailureException(
        PlainError{QStringLiteral("could not %1 [%2]: %3").arg(what, key, reason)});
}
}  // namespace

const QString AuthStorage::accessKey = QStringLiteral("quillon.auth.access");
const QString AuthStorage::refreshKey = QStringLiteral("quillon.auth.refresh");
const QString AuthStorage::emailKey = QStringLiteral("quillon.auth.email");
const QString AuthStorage::pendingStateKey = QStringLiteral("quillon.auth.pendingState");

QStringList AuthStorage::keys() {
    return {accessKey, refreshKey, emailKey, pendingStateKey};
}

AuthStorage::AuthStorage(Container& c)
    : AuthStorage(c, std::make_shared<platform::SecretServiceCredentialStore>()) {}

AuthStorage::AuthStorage(Container& c, std::shared_ptr<platform::CredentialStore> store)
    : Holder(c), m_store(std::move(store)) {}

QCoro::Task<std::optional<QString>> AuthStorage::read(QString key) {
    auto store = m_store;
    auto value = co_await store->read(key);
    if (!value) raise(QStringLiteral("read"), key, value.error());
    co_return *value;
}

QCoro::Task<> AuthStorage::write(QString key, QString value) {
    auto store = m_store;
    auto done = co_await store->write(key, value);
    if (!done) raise(QStringLiteral("write"), key, done.error());
}

QCoro::Task<> AuthStorage::remove(QString key) {
    auto store = m_store;
    auto done = co_await store->remove(key);
    if (!done) raise(QStringLiteral("remove"), key, done.error());
}

QCoro::Task<std::optional<QString>> AuthStorage::readAccess() {
    return read(accessKey);
}
QCoro::Task<std::optional<QString>> AuthStorage::readRefresh() {
    return read(refreshKey);
}
QCoro::Task<std::optional<QString>> AuthStorage::readEmail() {
    return read(emailKey);
}
QCoro::Task<std::optional<QString>> AuthStorage::readPendingState() {
    return read(pendingStateKey);
}

QCoro::Task<> AuthStorage::writeTokens(QString access, std::optional<QString> refresh,
                                       std::optional<QString> email) {
    co_await write(accessKey, access);
    if (refresh) co_await write(refreshKey, *refresh);
    if (email) co_await write(emailKey, *email);
}

QCoro::Task<> AuthStorage::writePendingState(QString state) {
    return write(pendingStateKey, std::move(state));
}

QCoro::Task<> AuthStorage::clearPendingState() {
    return remove(pendingStateKey);
}

QCoro::Task<> AuthStorage::clearAll() {
    std::optional<FailureException> first;
    for (const QString& key : keys()) {
        try {
            co_await remove(key);
        } catch (const FailureException& e) {
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

}  // namespace quillon
