#pragma once

#include "app/core/preferences/preferences_fixture.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "credential_store/memory_credential_store.hpp"

namespace quillon::test {

// A container whose settings store and protected credential store are open
// on memory; `secretKeys` are read when the protected store opens.
class SettingsFixture : public PreferencesFixture {
protected:
    explicit SettingsFixture(QStringList secretKeys)
        : credentials(std::make_shared<platform::MemoryCredentialStore>()) {
        container.overrideWith<ProtectedPreferencesStore>(
            [c = credentials, keys = std::move(secretKeys)](Container& cc) {
                return ProtectedPreferencesStore::opened(cc, c, keys);
            });
    }

    // Opens both stores, as start-up does.
    void openStores() {
        ASSERT_TRUE(await(container.get<PreferencesStore>().future()));
        ASSERT_TRUE(await(container.get<ProtectedPreferencesStore>().future()));
    }
    void putSecret(const QString& key, const QString& value) {
        ASSERT_TRUE(await(credentials->write(key, value)));
    }
    std::optional<QString> secret(const QString& key) {
        return await(credentials->read(key)).value();
    }

    std::shared_ptr<platform::MemoryCredentialStore> credentials;
};

}  // namespace quillon::test
