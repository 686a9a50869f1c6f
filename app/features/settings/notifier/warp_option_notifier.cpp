#include "features/settings/notifier/warp_option_notifier.hpp"

#include "core/localization/translations_notifier.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "features/settings/data/config_options.hpp"
#include "singbox/model/config_option_failure.hpp"
#include "gen/translations.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

namespace quillon {

namespace {

Failure missingWarpConfig() {
    return ConfigOptionFailure(MissingWarpConfigFailure{});
}

// Whether a text is stored under the key; a value of another kind is an error.
bool storedText(const platform::KeyValueStore& store, const QString& key) {
    const auto value = store.get(key);
    if (!value) return false;
    if (!std::holds_alternative<QString>(*value))
        throw FailureException(PlainError{QStringLiteral("[%1] holds a %2, not a text")
                                              .arg(key, platform::storedKindName(*value))});
    return true;
}

}  // namespace

void WarpOptionNotifier::created() {
    container().setAutoDispose(*this);
    AsyncNotifier::created();
}

QString WarpOptionNotifier::describeState() const {
    // The generation log stays out of the state log.
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return state().error().toString();
    return QStringLiteral("generated");
}

FallibleFlow<QString> WarpOptionNotifier::build() {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        auto& c = container();
        const bool accountId =
            storedText(c.get<PreferencesStore>().store(), ConfigOptions::warpAccountId().key());
        const bool accessToken = storedText(*c.get<ProtectedPreferencesStore>().sharedStore(),
                                            ConfigOptions::warpAccessToken().key());
        if (accountId && accessToken) co_return QString();
        co_return fail(missingWarpConfig());
    } catch (...) {
        caught = currentFailure();
    }
    logger().warning(QStringLiteral("error reading warp config"), caught->first, caught->second);
    co_return fail(missingWarpConfig());
}

Flow<> WarpOptionNotifier::genWarps() {
    if (state().isLoading()) co_return;
    setState(AsyncValue<QString>());

    const Account warp{ConfigOptions::warpAccountId(), ConfigOptions::warpAccessToken(),
                       ConfigOptions::warpWireguardConfig()};
    const auto warpLog = co_await generate(warp);
    setState(warpLog ? AsyncValue<QString>(*warpLog) : AsyncValue<QString>(missingWarpConfig()));

    const Account warp2{ConfigOptions::warp2AccountId(), ConfigOptions::warp2AccessToken(),
                        ConfigOptions::warp2WireguardConfig()};
    const auto warp2Log = co_await generate(warp2);

    if (!warpLog || !warp2Log) {
        missingConfig();
        setState(AsyncValue<QString>(missingWarpConfig()));
        co_return;
    }
    logger().info(QStringLiteral("generated warp log : ") + *warpLog);
    logger().info(QStringLiteral("generated warp2 log : ") + *warp2Log);
    setState(AsyncValue<QString>(*warpLog));
}

// An account once generated is stored whole even when this holder went
// meanwhile: after its first wait it touches the container only.
FinishingFlow<std::optional<QString>> WarpOptionNotifier::generate(Account account) {
    auto& c = container();
    // Both accounts are generated with the first licence key.
    QString licenseKey = ConfigOptions::warpLicenseKey().get(c).state();
    QString accessToken = account.accessToken.get(c).state();
    QString accountId = account.accountId.get(c).state();
    std::optional<WarpGenerationResult> answer;
    try {
        answer = co_await c.get<PelmarkCoreService>().generateWarpConfig(licenseKey, accessToken,
                                                                         accountId);
    } catch (...) {
        // The error may quote what was sent: only its kind is logged.
        Logger::forType(typeid(WarpOptionNotifier))
            .warning(QStringLiteral("error generating warp config"), std::nullopt,
                     currentFailure().second);
    }
    if (!answer) co_return std::nullopt;
    // Each write is waited for, in this order, so the document is assembled
    // again from all three.
    co_await account.accountId.get(c).update(answer->accountId);
    co_await account.accessToken.get(c).update(answer->accessToken);
    co_await account.wireguardConfig.get(c).update(answer->wireguardConfig);
    co_return answer->log;
}

void WarpOptionNotifier::missingConfig() {
    try {
        const auto& translations = container().get<TranslationsNotifier>().state();
        if (!translations.hasValue()) return;
        container().get<InAppNotificationController>().showErrorToast(
            translations.value()->pages().settings().warp().missingConfig());
    } catch (...) {
        // No window to show it in yet.
    }
}

}  // namespace quillon
