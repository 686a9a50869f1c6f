/*
 * Runs the consent and account notifiers against the engine library loaded into the test process,
 * with settings and secrets kept in memory. Agreeing stores the consent and starts a generation,
 * which asks the engine for one account after the other and stores each account's id, token and
 * configuration, from where they reach the options document. The tests then disturb that path: the
 * second call fails, a second agreement comes during a run, or the container goes while the engine
 * or a write is still busy.
 */
#include "../settings_fixture.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core_harness.hpp"
#include "features/settings/data/config_options.hpp"
#include "features/settings/notifier/singbox_config_options_notifier.hpp"
#include "features/settings/notifier/warp_license_notifier.hpp"
#include "features/settings/notifier/warp_option_notifier.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"
#include "singbox/model/config_option_failure.hpp"
#include "support/freed_memory.hpp"
#include "support/gated_key_value_store.hpp"

#include <QDir>

#include <dlfcn.h>

namespace quillon {
namespace {

// The next call of `method` on the engine fails with `message`.
void failNext(const char* method, const char* message) {
    using FailNext = int (*)(const char*, const char*);
    // The symbol comes from the loaded library as an untyped address, so the cast has to match its
    // real signature: two texts in, an int out, with 0 for success.
    const auto function =
        reinterpret_cast<FailNext>(dlsym(test::openCoreLibrary(), "pelmark_stub_fail_next"));
    ASSERT_EQ(function(method, message), 0);
}

// Records toasts so a test can count them. Dismissing does nothing, so a toast stays in the list
// once shown.
class Toasts : public ToastOverlay {
public:
    void dismissAll() override {}
    void showToast(const CustomToast& toast) override { shown.push_back(toast); }
    std::vector<CustomToast> shown;
};

// One row per account, in the order id, token, configuration. The tests use index 2 as the
// configuration.
const QStringList kAccounts[] = {
    {"warp-account-id", "warp-access-token", "warp-wireguard-config"},
    {"warp2-account-id", "warp2-access-token", "warp2-wireguard-config"},
};

class WarpTest : public test::SettingsFixture {
protected:
    WarpTest() : SettingsFixture(ConfigOptions::secretKeys()) {}

    void SetUp() override {
        // The stores open first and the core service is overridden afterwards, but before a test
        // body asks the container for it.
        openStores();
        const auto directories = AppDirectories::resolve();
        ASSERT_TRUE(directories);
        QDir().mkpath(directories->workingDir);
        QDir().mkpath(directories->tempDir);
        // The engine runs once per process, on one port.
        static const int port = test::CoreHarness::freePort();
        auto core = std::make_unique<CoreInterfaceDesktop>(port);
        // setup() gives an error text, and an empty one means success.
        ASSERT_EQ(test::await(core->setup(*directories, true)), QString());
        // A lambda that captures a unique_ptr cannot be copied, so the pointer sits in a shared
        // box. It is moved out when the service is built, so the override can serve one build
        // only.
        container.overrideWith<PelmarkCoreService>(
            [core = std::make_shared<std::unique_ptr<CoreInterfaceDesktop>>(std::move(core))](
                Container& c) {
                return std::make_unique<PelmarkCoreService>(c, std::move(*core));
            });
        // The toast text is compared in its translated form, so the translations have to be loaded
        // before a test starts.
        ASSERT_TRUE(test::await(container.get<TranslationsNotifier>().future()));
        container.get<InAppNotificationController>().setOverlay(toasts);
    }

    // The text stored for a key, wherever the key is kept.
    QString value(const QString& key) {
        if (ConfigOptions::secretKeys().contains(key)) return secret(key).value_or("<none>");
        const auto v = stored(key);
        return v ? std::get<QString>(*v) : "<none>";
    }

    QCoro::Task<> agree() {
        // The unused ref matters: it holds the notifier until the agreement has finished.
        auto [license, ref] = container.watch<WarpLicenseNotifier>();
        co_await license->agree();
        EXPECT_TRUE(license->state());
    }

    test::TempHome home;
    std::shared_ptr<Toasts> toasts = std::make_shared<Toasts>();
};

TEST_F(WarpTest, AgreeingStoresTheConsentAndBothAccountsReachTheDocument) {
    // The pair from watch() ends with this statement, so this look at the state does not keep the
    // notifier for the check after the agreement.
    EXPECT_FALSE(container.watch<WarpLicenseNotifier>().first->state());
    test::await(agree());

    EXPECT_EQ(stored("warp-consent-given"), platform::StoredValue(true));
    const auto& document = ConfigOptions::singboxConfigOptions(container).state();
    for (const auto& keys : kAccounts) {
        for (const auto& key : keys) EXPECT_NE(value(key), "<none>") << key.toStdString();
        // For the configuration being present is not enough; it must also have content.
        EXPECT_FALSE(value(keys[2]).isEmpty());
    }
    EXPECT_EQ(document.warp.accountId, value("warp-account-id"));
    EXPECT_EQ(document.warp.accessToken, value("warp-access-token"));
    EXPECT_EQ(document.warp2.wireguardConfig, value("warp2-wireguard-config"));
    EXPECT_TRUE(toasts->shown.empty());

    // A new holder reads the consent again; the generation state has data.
    EXPECT_TRUE(container.watch<WarpLicenseNotifier>().first->state());
    auto [warp, ref] = container.watch<WarpOptionNotifier>();
    EXPECT_TRUE(warp->state().hasValue());

    // Secrets never reach the log.
    const QString logged = logs.lines().join('\n');
    for (const auto& key : {"warp-access-token", "warp-wireguard-config", "warp2-access-token"})
        EXPECT_FALSE(logged.contains(value(key))) << key;
}

TEST_F(WarpTest, AFailedSecondGenerationKeepsTheFirstAccountAndShowsOneToast) {
    // A token from before the test, to show that a failed generation leaves the stored one alone.
    putSecret("warp2-access-token", "old-token");
    // The first account's last write comes just before the second call.
    QObject::connect(&ConfigOptions::warpWireguardConfig().get(container), &Holder::changed,
                     [] { failNext("GenerateWarpConfig", "no account left"); });
    // The first call has already succeeded when the failure is armed, so it hits the second
    // account.
    auto [warp, ref] = container.watch<WarpOptionNotifier>();
    test::await(warp->genWarps());

    EXPECT_NE(value("warp-account-id"), "<none>");
    EXPECT_FALSE(value("warp-wireguard-config").isEmpty());
    // Nothing of the second account is stored, while the first account's values above remain.
    EXPECT_EQ(value("warp2-account-id"), "<none>");
    EXPECT_EQ(value("warp2-access-token"), "old-token");
    ASSERT_EQ(toasts->shown.size(), 1u);
    EXPECT_EQ(toasts->shown.front().message, "Missing WARP config");
    EXPECT_EQ(toasts->shown.front().type, AlertType::error);
    ASSERT_TRUE(warp->state().hasError());
    EXPECT_EQ(warp->state().error(), Failure(ConfigOptionFailure(MissingWarpConfigFailure{})));
    EXPECT_FALSE(logs.lines().join('\n').contains("generated warp"));
}

TEST_F(WarpTest, ASecondAgreementDuringAGenerationStartsNoSecondOne) {
    auto [warp, ref] = container.watch<WarpOptionNotifier>();
    auto [license, licenseRef] = container.watch<WarpLicenseNotifier>();
    logs.clear();
    // The task runs up to its first wait before agree() returns, so the generation is already
    // loading on the next line.
    auto first = license->agree();
    ASSERT_TRUE(warp->state().isLoading());
    test::await(license->agree());
    test::await(std::move(first));
    // One run: one call per account.
    EXPECT_EQ(logs.lines().filter("generating warp config").size(), 2);
    EXPECT_EQ(logs.lines().filter("generated warp log : ").size(), 1);
    EXPECT_EQ(stored("warp-consent-given"), platform::StoredValue(true));
}

TEST_F(WarpTest, TheContainerGoingWhileTheEngineGeneratesStoresNoAccount) {
    const test::FreedMemoryScribbled scribbled;
    // Keeps the task beyond the inner block, which releases the notifier's ref before the
    // container goes.
    std::optional<QCoro::Task<>> generating;
    {
        auto [warp, ref] = container.watch<WarpOptionNotifier>();
        generating.emplace(warp->genWarps());
    }
    ownedContainer.reset();
    test::await(std::move(*generating));
    // The stores belong to the fixture as well, so they can still be read after the container has
    // gone.
    EXPECT_EQ(value("warp-account-id"), "<none>");
    EXPECT_EQ(value("warp-access-token"), "<none>");
}

TEST_F(WarpTest, BuildNeedsBothFirstAccountCredentialsStored) {
    const Failure missing = ConfigOptionFailure(MissingWarpConfigFailure{});
    // What counts is whether a text is stored, not what it says: two empty texts are enough, while
    // a number stored as the id counts as missing.
    struct Case {
        const char* name;
        std::optional<platform::StoredValue> accountId;
        std::optional<QString> accessToken;
        bool ready;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false},
        {"both empty", QString(), QString(), true},
        {"only the token", std::nullopt, QString("t"), false},
        {"an id of another kind", qint64(7), QString("t"), false},
    };
    for (const auto& c : cases) {
        // Both keys are cleared first, so a row does not inherit the values of the one before.
        ASSERT_TRUE(test::await(store->remove("warp-account-id")));
        if (c.accountId) put("warp-account-id", *c.accountId);
        auto& protectedStore = *container.get<ProtectedPreferencesStore>().sharedStore();
        ASSERT_TRUE(test::await(protectedStore.remove("warp-access-token")));
        if (c.accessToken) {
            ASSERT_TRUE(test::await(protectedStore.set("warp-access-token", *c.accessToken)));
        }
        auto [warp, ref] = container.watch<WarpOptionNotifier>();
        if (c.ready) {
            ASSERT_TRUE(warp->state().hasValue()) << c.name;
            EXPECT_EQ(warp->state().value(), "") << c.name;
        } else {
            ASSERT_TRUE(warp->state().hasError()) << c.name;
            EXPECT_EQ(warp->state().error(), missing) << c.name;
        }
        // The next row needs a newly built notifier, because the state is worked out from the
        // store when it is built.
        ref = {};
        test::spin();  // lets the released holder go
    }
    // Three rows fail but a single warning is logged, so a failing build does not by itself mean a
    // warning.
    EXPECT_EQ(logs.lines(LoggerLevel::warning).filter("error reading warp config").size(), 1);
}

// The consent is written while the container goes: the agreement ends at
// the write's end, without reaching the container to start a generation.
TEST(WarpLicenseGone, AConsentWrittenAfterTheContainerWentStartsNothing) {
    const test::FreedMemoryScribbled scribbled;
    test::LogCapture logs;
    auto store = std::make_shared<test::GatedKeyValueStore>();
    // The gate closes before the store is opened: opening still completes, and the consent write
    // is what waits.
    store->hold();
    auto container = std::make_unique<Container>(Environment::dev);
    container->overrideWith<PreferencesStore>(
        [store](Container& c) { return PreferencesStore::opened(c, store); });
    ASSERT_TRUE(test::await(container->get<PreferencesStore>().future()));
    auto agreeing = container->get<WarpLicenseNotifier>().agree();
    // Proves that the write has reached the gate. Without this the container could go before the
    // agreement got that far.
    ASSERT_EQ(store->waiting(), 1);
    container.reset();
    store->open();
    test::await(std::move(agreeing));
    EXPECT_TRUE(logs.lines().filter("generating warp config").isEmpty());
}

}  // namespace
}  // namespace quillon
