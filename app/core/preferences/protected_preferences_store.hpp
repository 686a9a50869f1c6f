#pragma once

#include "core/preferences/preferences_notifier.hpp"
#include "core/preferences/secret_store.hpp"
#include "core/state/holder.hpp"

#include <memory>

namespace quillon {

// The process-wide accessor of the open protected credential store. The
// composition root gives it the platform's store (`opened`); start-up waits
// for it with the settings store, before any secret setting's holder is made.
class ProtectedPreferencesStore : public AsyncNotifier<std::shared_ptr<SecretStore>> {
public:
    explicit ProtectedPreferencesStore(Container& c);

    static std::unique_ptr<ProtectedPreferencesStore> opened(Container& c, std::shared_ptr<SecretStore> store);

    // The store of the secret settings, over this and the settings store;
    // throws std::logic_error when either is not open yet.
    std::shared_ptr<platform::KeyValueStore> settingsStore() const;

    // Declares a secret setting: kept in the protected store, never logged.
    template <class T, class S = T>
    static PreferenceAccessor<T, S> create(Preference<T, S> preference) {
        preference.sensitive = true;
        return PreferencesNotifier<T, S>::createIn(
            [](Container& c) { return c.get<ProtectedPreferencesStore>().settingsStore(); }, std::move(preference));
    }

    QString describeState() const override;

protected:
    Fallible<std::shared_ptr<SecretStore>> build() override;

private:
    std::shared_ptr<SecretStore> m_given;
};

}  // namespace quillon
