#include "bootstrap/composition_root.hpp"

#include "core/app_info/app_info.hpp"
#include "core/http_client/http_client_provider.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "core/router/deep_linking/deep_link_component.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/profile/notifier/add_profile_notifier.hpp"
#include "features/settings/data/config_options.hpp"
#include "pelmarkcore/host_channels.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"
#include "core/utils/url_opener.hpp"
#include "gen/translations.hpp"

#include "credential_store/secret_service_credential_store.hpp"

namespace quillon {
namespace {

// The one HTTP client, with the application's user agent (start-up loads the
// application info first), following the local proxy port of the options.
std::unique_ptr<HttpClientProvider> makeHttpClientProvider(Container& c) {
    const auto& info = c.get<AppInfo>().state();
    if (!info.hasValue()) throw std::logic_error("the HTTP client needs the application info");
    auto provider = std::make_unique<HttpClientProvider>(c, info.value().userAgent());
    // The client is never rebuilt: it follows the local proxy port instead.
    auto& port = ConfigOptions::mixedPort().get(c);
    provider->setProxyPort(port.state());
    QObject::connect(&port, &Holder::changed, provider.get(),
                     [client = provider.get(), &port] { client->setProxyPort(port.state()); });
    return provider;
}

// Released 60 s after its last user: kept while it clears.
QCoro::Task<> clearAllProfiles(Container& c) {
    auto& profiles = addProfileNotifierProvider(c);
    const Container::Ref keep = c.watch(profiles);
    co_await profiles.clearAllProfiles();
}

void tellNotRemoved(Container& c, bool owed) {
    const auto& texts = c.get<TranslationsNotifier>().state();
    if (!texts.hasValue() || !texts.value()) return;
    const auto& account = texts.value()->errors().account();
    c.get<InAppNotificationController>().showErrorToast(owed ? account.signInNotRemoved()
                                                              : account.signOutNotKept());
}

}  // namespace

AuthNotifierLinks authNotifierLinks(Container& c) {
    return {[&c] { return connectionNotifierProvider(c).abortConnection(); },
            [&c] { return clearAllProfiles(c); },
            [&c] { return subscriptionNotifierProvider(c).recheck(); },
            {},
            [&c](bool owed) { tellNotRemoved(c, owed); }};
}

void configureContainer(Container& container,
                        std::shared_ptr<platform::BinaryMessenger> hostMessenger) {
    // Read here once; everything else asks the container.
    container.overrideWith<ServiceEndpointsNotifier>([endpoints = ServiceEndpoints::current()](Container& c) {
        return std::make_unique<ServiceEndpointsNotifier>(c, endpoints);
    });
    container.overrideWith<PreferencesStore>(
        [](Container& c) { return std::make_unique<PreferencesStore>(c); });
    // One keyring worker for the secret settings and the sign-in data: one
    // thread, and calls reach the keyring in the order they were made.
    const auto keyring = std::make_shared<platform::SecretServiceCredentialStore>();
    container.overrideWith<ProtectedPreferencesStore>([keyring](Container& c) {
        return ProtectedPreferencesStore::opened(c, keyring, ConfigOptions::secretKeys());
    });
    // Made once the settings are open: a sign-out's removal is recorded there.
    container.overrideWith<AuthStorage>([keyring](Container& c) {
        return std::make_unique<AuthStorage>(c, keyring, c.get<PreferencesStore>().sharedStore());
    });
    container.overrideWith<DeepLinkComponent>([messenger = hostMessenger](Container& c) {
        return std::make_unique<DeepLinkComponent>(c, messenger);
    });
    container.overrideWith<HostChannels>([messenger = std::move(hostMessenger)](Container& c) {
        return std::make_unique<HostChannels>(c, messenger);
    });
    container.overrideWith<PelmarkCoreService>([](Container& c) {
        return std::make_unique<PelmarkCoreService>(
            c, [&c] { return ConfigOptions::logLevel().get(c).state(); });
    });
    container.overrideWith<HttpClientProvider>(makeHttpClientProvider);
    container.overrideWith<AuthNotifier>(
        [](Container& c) { return std::make_unique<AuthNotifier>(c, authNotifierLinks(c)); });
    container.overrideWith<UrlOpener>(
        [](Container& c) { return std::make_unique<ProcessUrlOpener>(c); });
}

}  // namespace quillon
