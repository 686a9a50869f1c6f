#include "bootstrap/composition_root.hpp"

#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/profile/notifier/add_profile_notifier.hpp"
#include "features/settings/data/config_options.hpp"
#include "pelmarkcore/host_channels.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include "credential_store/secret_service_credential_store.hpp"

namespace quillon {

namespace {

// Released 60 s after its last user: kept while it clears.
QCoro::Task<> clearAllProfiles(Container& c) {
    auto& profiles = addProfileNotifierProvider(c);
    const Container::Ref keep = c.watch(profiles);
    co_await profiles.clearAllProfiles();
}

}  // namespace

AuthNotifierLinks authNotifierLinks(Container& c) {
    return {[&c] { return connectionNotifierProvider(c).abortConnection(); },
            [&c] { return clearAllProfiles(c); },
            [&c] { return subscriptionNotifierProvider(c).recheck(); },
            {}};
}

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
    container.overrideWith<AuthNotifier>(
        [](Container& c) { return std::make_unique<AuthNotifier>(c, authNotifierLinks(c)); });
}

}  // namespace quillon
