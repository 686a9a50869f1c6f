#include "core/preferences/protected_preferences_store.hpp"

#include "core/logger/state_log_observer.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_key_value_store.hpp"

#include <stdexcept>

namespace quillon {

ProtectedPreferencesStore::ProtectedPreferencesStore(Container& c) : AsyncNotifier(c) {}

std::unique_ptr<ProtectedPreferencesStore> ProtectedPreferencesStore::opened(Container& c,
                                                                             std::shared_ptr<SecretStore> store) {
    auto holder = std::make_unique<ProtectedPreferencesStore>(c);
    holder->m_given = std::move(store);
    return holder;
}

std::shared_ptr<platform::KeyValueStore> ProtectedPreferencesStore::settingsStore() const {
    if (!state().hasValue() || !state().value())
        throw std::logic_error("the protected credential store is not open yet");
    return std::make_shared<ProtectedKeyValueStore>(state().value(),
                                                    container().get<PreferencesStore>().sharedStore());
}

QString ProtectedPreferencesStore::describeState() const {
    return describeAsyncValue(state(), [](const auto&) { return QStringLiteral("open"); });
}

Fallible<std::shared_ptr<SecretStore>> ProtectedPreferencesStore::build() {
    if (m_given) co_return std::shared_ptr<SecretStore>(m_given);
    co_return fail(PlainError{QStringLiteral("no protected credential store was given")});
}

}  // namespace quillon
