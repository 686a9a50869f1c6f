#include "core/preferences/preferences_store.hpp"

#include <stdexcept>

namespace quillon {

// Stand-in until the settings store lands: only an injected store opens.
PreferencesStore::PreferencesStore(Container& c) : AsyncNotifier(c) {}

std::unique_ptr<PreferencesStore> PreferencesStore::opened(Container& c,
                                                           std::shared_ptr<platform::KeyValueStore> store) {
    auto holder = std::make_unique<PreferencesStore>(c);
    holder->m_given = std::move(store);
    return holder;
}

platform::KeyValueStore& PreferencesStore::store() const { return *sharedStore(); }

std::shared_ptr<platform::KeyValueStore> PreferencesStore::sharedStore() const {
    if (!state().hasValue() || !state().value()) throw std::logic_error("preferences are not open yet");
    return state().value();
}

QString PreferencesStore::describeState() const {
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return QStringLiteral("error: ") + state().error().toString();
    return QStringLiteral("open");
}

Fallible<std::shared_ptr<platform::KeyValueStore>> PreferencesStore::build() {
    if (m_given) co_return std::shared_ptr<platform::KeyValueStore>(m_given);
    co_return fail(PlainError{QStringLiteral("no settings store")});
}

}  // namespace quillon
