/*
 * Opens the secret settings' store as asynchronous state. build() waits for the plain settings
 * store, reads the listed keys one by one from the credential store into a map, and hands both
 * stores and the map to a ProtectedKeyValueStore. The credential store and the keys must be set
 * before build() runs, which is what opened() does. Until the build has succeeded, sharedStore()
 * throws.
 */
#include "core/preferences/protected_preferences_store.hpp"

#include "core/logger/state_log_observer.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_key_value_store.hpp"

#include <stdexcept>

namespace quillon {

ProtectedPreferencesStore::ProtectedPreferencesStore(Container& c) : AsyncNotifier(c) {}

std::unique_ptr<ProtectedPreferencesStore> ProtectedPreferencesStore::opened(
    Container& c, std::shared_ptr<platform::CredentialStore> credentials, QStringList keys) {
    auto holder = std::make_unique<ProtectedPreferencesStore>(c);
    holder->m_credentials = std::move(credentials);
    holder->m_keys = std::move(keys);
    return holder;
}

std::shared_ptr<platform::KeyValueStore> ProtectedPreferencesStore::sharedStore() const {
    if (!state().hasValue() || !state().value())
        throw std::logic_error("the protected credential store is not open yet");
    return state().value();
}

QString ProtectedPreferencesStore::describeState() const {
    return describeAsyncValue(state(), [](const auto&) { return QStringLiteral("open"); });
}

FallibleFlow<std::shared_ptr<platform::KeyValueStore>> ProtectedPreferencesStore::build() {
    auto credentials = m_credentials;
    const QStringList keys = m_keys;
    if (!credentials)
        co_return fail(PlainError{QStringLiteral("no protected credential store was given")});
    // Without the plain store the whole build fails, unlike a single unreadable secret, which only
    // costs that setting.
    auto plain = co_await container().get<PreferencesStore>().future();
    if (!plain) co_return fail(plain.error());

    std::map<QString, std::optional<QString>> loaded;
    for (const QString& key : keys) {
        auto value = co_await credentials->read(key);
        // An unreadable secret counts as absent: the setting falls back to
        // its default and the rest of the options still work.
        if (!value)
            logger().warning(QStringLiteral("could not read protected setting [%1]: %2")
                                 .arg(key, value.error()));
        // Each requested key gets an entry, even when it has no secret or could not be read,
        // because the opened store throws for a key without one. In both cases get() then looks in
        // the plain store.
        loaded[key] = value ? *value : std::nullopt;
    }
    co_return std::shared_ptr<platform::KeyValueStore>(std::make_shared<ProtectedKeyValueStore>(
        std::move(credentials), std::move(*plain), std::move(loaded)));
}

}  // namespace quillon
