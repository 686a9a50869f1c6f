/*
 * Keeps the sign-in entries in a credential store and turns a refused operation into a thrown
 * failure. The public reads and writes pass the store and a key to the static helpers, which wait
 * for the store and hand its error to raise. The helpers take the store by value, so a running
 * task keeps it alive without the holder. clearAll brackets its removals with a flag in the
 * separate settings store: set before the first, dropped after the last, left standing when one
 * fails.
 */
#include "features/auth/data/auth_storage.hpp"

#include "core/preferences/preferences_store.hpp"

#include "credential_store/secret_service_credential_store.hpp"

namespace quillon {

namespace {
// The store's reason names the key at most, never the value.
[[noreturn]] void raise(const QString& what, const QString& key, const QString& reason) {
    quillon::raise(PlainError{QStringLiteral("could not %1 [%2]: %3").arg(what, key, reason)});
}
}  // namespace

const QString AuthStorage::accessKey = QStringLiteral("quillon.auth.access");
const QString AuthStorage::refreshKey = QStringLiteral("quillon.auth.refresh");
const QString AuthStorage::emailKey = QStringLiteral("quillon.auth.email");
const QString AuthStorage::pendingStateKey = QStringLiteral("quillon.auth.pendingState");
const QString AuthStorage::removalOwedKey = QStringLiteral("auth_removal_owed");

QStringList AuthStorage::keys() {
    return {accessKey, refreshKey, emailKey, pendingStateKey};
}

// Delegates to the constructor below, which takes both stores as arguments, so other stores can be
// passed in without touching the keyring.
AuthStorage::AuthStorage(Container& c)
    : AuthStorage(c, std::make_shared<platform::SecretServiceCredentialStore>(),
                  c.get<PreferencesStore>().sharedStore()) {}

AuthStorage::AuthStorage(Container& c, std::shared_ptr<platform::CredentialStore> store,
                         std::shared_ptr<platform::KeyValueStore> settings)
    : Holder(c), m_store(std::move(store)), m_removalOwed(std::move(settings), removalOwedPreference()) {}

const Preference<bool>& AuthStorage::removalOwedPreference() {
    static const Preference<bool> preference{.key = removalOwedKey, .defaultValue = false};
    return preference;
}

QCoro::Task<std::optional<QString>> AuthStorage::read(Store store, QString key) {
    auto value = co_await store->read(key);
    // Only a failed call raises; an empty optional is a normal result and reaches the caller as
    // none.
    if (!value) raise(QStringLiteral("read"), key, value.error());
    co_return *value;
}

QCoro::Task<> AuthStorage::write(Store store, QString key, QString value) {
    auto done = co_await store->write(key, value);
    if (!done) raise(QStringLiteral("write"), key, done.error());
}

QCoro::Task<> AuthStorage::remove(Store store, QString key) {
    auto done = co_await store->remove(key);
    if (!done) raise(QStringLiteral("remove"), key, done.error());
}

QCoro::Task<std::optional<QString>> AuthStorage::readAccess() {
    return read(m_store, accessKey);
}
QCoro::Task<std::optional<QString>> AuthStorage::readRefresh() {
    return read(m_store, refreshKey);
}
QCoro::Task<std::optional<QString>> AuthStorage::readEmail() {
    return read(m_store, emailKey);
}
QCoro::Task<std::optional<QString>> AuthStorage::readPendingState() {
    return read(m_store, pendingStateKey);
}

SelfContainedFlow<> AuthStorage::writeTokens(QString access, std::optional<QString> refresh,
                                             std::optional<QString> email) {
    // Taken before the first wait: the rest of the pair still belongs in
    // the store when the holder went.
    const Store store = m_store;
    // The writes run one after another and the first failure throws, so a caller that catches it
    // cannot assume that nothing was stored. A value not given leaves its old entry untouched.
    co_await write(store, accessKey, access);
    if (refresh) co_await write(store, refreshKey, *refresh);
    if (email) co_await write(store, emailKey, *email);
}

QCoro::Task<> AuthStorage::writePendingState(QString state) {
    return write(m_store, pendingStateKey, std::move(state));
}

QCoro::Task<> AuthStorage::clearPendingState() {
    return remove(m_store, pendingStateKey);
}

SelfContainedFlow<> AuthStorage::clearAll() {
    const Store store = m_store;  // as in writeTokens
    // Copied like the store: code after a wait must not reach through the holder.
    const auto owed = m_removalOwed;
    // A settings store that refuses the record does not stop the removal;
    // `removalOwed` then tells that nothing was recorded.
    co_await owed.write(true);
    // Holds the failure back so that the loop still reaches the remaining keys. If refresh and
    // email both fail, the caller gets the one for refresh.
    std::optional<FailureException> first;
    for (const QString& key : keys()) {
        try {
            co_await remove(store, key);
        } catch (const FailureException& e) {
            if (!first) first = e;
        }
    }
    // Throwing here skips the write below, which is what keeps the removal recorded as owed.
    if (first) throw *first;
    co_await owed.write(false);
}

bool AuthStorage::removalOwed() const {
    return m_removalOwed.read();
}

}  // namespace quillon
