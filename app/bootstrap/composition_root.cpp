#include "bootstrap/composition_root.hpp"

#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "features/settings/data/config_options.hpp"
#include "pelmarkcore/host_channels.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include "credential_store/secret_service_credential_store.hpp"

namespace quillon {

void configureContainer(Container& container,
                        std::shared_ptr<platform::BinaryMessenger> hostMessenger) {
    container.overrideWith<PreferencesStore>(
        [](Container& c) { return std::make_unique<PreferencesStore>(c); });
    container.overrideWith<ProtectedPreferencesStore>([](Container& c) {
        return ProtectedPreferencesStore::opened(
            c, std::make_shared<platform::SecretServiceCredentialStore>(),
            ConfigOptions::secretKeys());
    });
    container.overrideWith<HostChannels>([messenger = std::move(hostMessenger)](Container& c) {
        return std::make_unique<HostChannels>(c, messenger);
    });
    container.overrideWith<PelmarkCoreService>(
        [](Container& c) { return std::make_unique<PelmarkCoreService>(c); });
}

}  // namespace quillon
