#pragma once

#include "core/preferences/preferences_notifier.hpp"
#include "core/state/holder.hpp"

#include "credential_store/credential_store.hpp"

#include <QStringList>

#include <memory>

namespace quillon {

// The process-wide accessor of the store of the secret settings. The
// composition root gives it the platform's credential store and the keys of
// the secret settings (`opened`); start-up waits for it after the settings
// store, before any secret setting's holder is made.
class ProtectedPreferencesStore : public AsyncNotifier<std::shared_ptr<platform::KeyValueStore>>,
                                  public InfraLogger {
public:
    explicit ProtectedPreferencesStore(Container& c);

    // Opens over `credentials`, reading `keys` into memory.
    static std::unique_ptr<ProtectedPreferencesStore> opened(
        Container& c, std::shared_ptr<platform::CredentialStore> credentials, QStringList keys);

    // The open store; throws std::logic_error when it is not open yet.
    std::shared_ptr<platform::KeyValueStore> sharedStore() const;

    // Declares a secret setting: kept in the protected store, never logged.
    template <class T, class S = T>
    static PreferenceAccessor<T, S> create(Preference<T, S> preference) {
        preference.sensitive = true;
        return PreferencesNotifier<T, S>::createIn(
            [](Container& c) { return c.get<ProtectedPreferencesStore>().sharedStore(); },
            std::move(preference));
    }

    QString describeState() const override;

protected:
    FallibleFlow<std::shared_ptr<platform::KeyValueStore>> build() override;

private:
    std::shared_ptr<platform::CredentialStore> m_credentials;
    QStringList m_keys;
};

}  // namespace quillon
