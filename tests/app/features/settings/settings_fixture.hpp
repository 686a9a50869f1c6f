#pragma once

#include "app/core/preferences/preferences_fixture.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "memory_secret_store.hpp"

namespace quillon::test {

// A container whose settings store and protected credential store are open
// on memory.
class SettingsFixture : public PreferencesFixture {
protected:
    SettingsFixture() : secrets(std::make_shared<MemorySecretStore>()) {
        container.overrideWith<ProtectedPreferencesStore>(
            [s = secrets](Container& c) { return ProtectedPreferencesStore::opened(c, s); });
        openStores();
    }

    // Waits until both stores are open, as start-up does.
    void openStores() {
        ASSERT_TRUE(await(container.get<PreferencesStore>().future()));
        ASSERT_TRUE(await(container.get<ProtectedPreferencesStore>().future()));
    }

    std::shared_ptr<MemorySecretStore> secrets;
};

}  // namespace quillon::test
