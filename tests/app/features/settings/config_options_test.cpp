/*
 * Puts single values into the preference stores, opens them and compares the engine's JSON
 * document that results, and in the other direction checks the form in which a write is stored. A
 * value goes from the plain or the credential store through the setting's holder into the document
 * held by singboxConfigOptions, which publishes again when a setting it is built from changes. A
 * test that starts from stored values has to put them there before openStores() or document()
 * runs. The last tests merge override text into a copy of the document and check how failures are
 * worded and shown.
 */
#include "features/settings/data/config_options.hpp"
#include "features/settings/data/config_option_repository.hpp"
#include "core/preferences/experimental_features_notifier.hpp"
#include "features/settings/notifier/singbox_config_options_notifier.hpp"
#include "gen/translations.hpp"
#include "settings_fixture.hpp"

namespace quillon {
namespace {

using nlohmann::ordered_json;
using platform::StoredValue;
using O = ConfigOptions;

// Used for both "warp" and "warp2" in the expected text, because on an empty store the two
// accounts have the same values. The port is a number here while the ranges are text.
const char* const kWarpDefaults =
    R"({"enable":false,"mode":"warp_over_proxy","wireguard-config":"","license-key":"","account-id":"",)"
    R"("access-token":"","clean-ip":"auto","clean-port":0,"noise":"1-3","noise-size":"10-30","noise-delay":"10-30",)"
    R"("noise-mode":"m4"})";

// The result is compared as text with dump(), so the order of the keys and the missing spaces
// count as much as the values. A setting added to the document has to be added here at the same
// place.
std::string defaultsJson() {
    return std::string(
               R"({"region":"other","balancer-strategy":"round-robin","block-ads":false,)"
               R"("use-xray-core-when-possible":false,"enable-full-config":true,"log-level":"warn",)"
               R"("resolve-destination":false,"ipv6-mode":"ipv4_only","remote-dns-address":"tcp://8.8.8.8",)"
               R"("remote-dns-domain-strategy":"","direct-dns-address":"1.1.1.1","direct-dns-domain-strategy":"",)"
               R"("mixed-port":12334,"tproxy-port":12335,"direct-port":12337,"redirect-port":12336,)"
               R"("tun-implementation":"gvisor","mtu":9000,"strict-route":true,)"
               R"("connection-test-url":"http://captive.apple.com/hotspot-detect.html","url-test-interval":600,)"
               R"("enable-clash-api":true,"clash-api-port":16756,"enable-tun":true,"set-system-proxy":false,)"
               R"("bypass-lan":false,"allow-connection-from-lan":false,"enable-fake-dns":false,)"
               R"("independent-dns-cache":true,"rules":[],)"
               R"("tls-tricks":{"enable-fragment":false,"fragment-size":"10-30","fragment-sleep":"2-8",)"
               R"("mixed-sni-case":false,"enable-padding":false,"padding-size":"1-1500"},"warp":)") +
           kWarpDefaults + R"(,"warp2":)" + kWarpDefaults + "}";
}

// Passes the list of secret keys to the base, whose protected store reads those keys when it
// opens. A key left out of that list would read as its default.
class ConfigOptionsTest : public test::SettingsFixture {
protected:
    ConfigOptionsTest() : SettingsFixture(ConfigOptions::secretKeys()) {}

    // Opens the stores first, so put() and putSecret() have to come before this call. The JSON is
    // a snapshot: later writes show in the notifier's state and not in a document already
    // returned.
    ordered_json document() {
        openStores();
        return O::singboxConfigOptions(container).state().toJson();
    }

    // Writes through the setting's holder; gives whether the write was taken
    // and checks what the store then holds under the key.
    template <class T, class S>
    bool write(const PreferenceAccessor<T, S>& option, T value) {
        auto& holder = option.get(container);
        // Declared with plain auto, so this is a copy of the old value. A reference into the
        // holder would follow the update and make the comparison below pointless.
        const auto before = holder.stateRef();
        test::await(holder.update(value));
        // The answer comes from comparing states. Writing the value the holder already has
        // therefore gives false, just as a refused write does, so a caller that expects true must
        // pass a new value.
        return holder.stateRef() != before;
    }
};

TEST_F(ConfigOptionsTest, AnEmptyStoreGivesTheDefaultDocument) {
    EXPECT_EQ(document().dump(), defaultsJson());
    // The service mode has no entry in the document, so its default is checked through its own
    // holder.
    EXPECT_EQ(O::serviceMode().get(container).state(), ServiceMode::tun);
    EXPECT_FALSE(O::hasExperimentalFeatures(container).state());
}

TEST_F(ConfigOptionsTest, TheDirectDnsDefaultFollowsTheRegionWhenFirstRead) {
    put("region", QStringLiteral("cn"));
    EXPECT_EQ(document()["direct-dns-address"], "223.5.5.5");
    test::await(O::region().get(container).update(Region::ru));
    EXPECT_EQ(O::directDnsAddress().get(container).state(), "223.5.5.5");
    EXPECT_EQ(O::singboxConfigOptions(container).state().region, "ru");
}

TEST_F(ConfigOptionsTest, StoredFormsAsTheDocumentSeesThem) {
    // Each row stores one value and names the place in the document where it must show. Unknown
    // text falls back to the default: "RU" gives "other" because case counts, and "1-2-3" is no
    // range, so "10-30" comes out. An empty range is kept for warp-noise but replaced for
    // tls-fragment-size. The detour mode is stored as "proxyOverWarp" and appears as
    // "proxy_over_warp"; the document's own form is not accepted from the store.
    const struct {
        const char* key;
        // The kind matters as well as the value: the number 8080 is taken as a port, while the
        // text "8080" gives the default 12334.
        StoredValue stored;
        // A JSON pointer, so a row can reach into a nested part: "/warp2/clean-port" is the entry
        // clean-port inside warp2.
        const char* pointer;
        ordered_json expected;
    } cases[] = {
        {"region", QStringLiteral("ru"), "/region", "ru"},
        {"region", QStringLiteral("RU"), "/region", "other"},
        {"balancer-strategy", QStringLiteral("sticky-sessions"), "/balancer-strategy",
         "sticky-sessions"},
        {"balancer-strategy", QStringLiteral("stickySession"), "/balancer-strategy", "round-robin"},
        {"log-level", QStringLiteral("panic"), "/log-level", "panic"},
        {"ipv6-mode", QStringLiteral("prefer_ipv6"), "/ipv6-mode", "prefer_ipv6"},
        {"ipv6-mode", QStringLiteral("prefer"), "/ipv6-mode", "ipv4_only"},
        {"remote-dns-domain-strategy", QStringLiteral("ipv4_only"), "/remote-dns-domain-strategy",
         "ipv4_only"},
        {"direct-dns-domain-strategy", QStringLiteral("ipv4Only"), "/direct-dns-domain-strategy",
         ""},
        {"tun-implementation", QStringLiteral("system"), "/tun-implementation", "system"},
        {"warp-detour-mode", QStringLiteral("proxyOverWarp"), "/warp2/mode", "proxy_over_warp"},
        {"warp-detour-mode", QStringLiteral("proxy_over_warp"), "/warp/mode", "warp_over_proxy"},
        {"warp-noise", QStringLiteral(""), "/warp/noise", ""},
        {"warp-noise-size", QStringLiteral("1-2-3"), "/warp2/noise-size", "10-30"},
        {"tls-fragment-size", QStringLiteral(""), "/tls-tricks/fragment-size", "10-30"},
        {"tls-padding-size", QStringLiteral("5"), "/tls-tricks/padding-size", "5"},
        {"url-test-interval", qint64(90), "/url-test-interval", 90},
        {"mixed-port", qint64(8080), "/mixed-port", 8080},
        {"mixed-port", qint64(0), "/mixed-port", 12334},
        {"mixed-port", QStringLiteral("8080"), "/mixed-port", 12334},
        {"warp-port", qint64(2408), "/warp2/clean-port", 2408},
        {"remote-dns-address", QStringLiteral(" \t"), "/remote-dns-address", "tcp://8.8.8.8"},
        {"connection-test-url", QStringLiteral("ftp://probe.example.com"), "/connection-test-url",
         "ftp://probe.example.com"},
        {"connection-test-url", QStringLiteral("gopher://probe.example.com"),
         "/connection-test-url", "http://captive.apple.com/hotspot-detect.html"},
        {"warp2s-license-key", QStringLiteral("left-by-an-earlier-install"), "/warp2/license-key",
         "left-by-an-earlier-install"},
        {"warp2-license-key", QStringLiteral("not-this-key"), "/warp2/license-key", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + preference::text(c.stored).toStdString());
        test::LogCapture logs;
        // A new container for each row, since a holder built for one row would keep its value into
        // the next.
        Container fresh(Environment::dev);
        // Filled before the container opens it. The license rows are put in this plain store too,
        // and as the credential store stays empty they show that a secret is also found here.
        auto plain = std::make_shared<platform::MemoryKeyValueStore>();
        ASSERT_TRUE(test::await(plain->set(c.key, c.stored)));
        fresh.overrideWith<PreferencesStore>(
            [plain](Container& cc) { return PreferencesStore::opened(cc, plain); });
        fresh.overrideWith<ProtectedPreferencesStore>([this](Container& cc) {
            return ProtectedPreferencesStore::opened(cc, credentials, ConfigOptions::secretKeys());
        });
        ASSERT_TRUE(test::await(fresh.get<ProtectedPreferencesStore>().future()));
        const auto json = O::singboxConfigOptions(fresh).state().toJson();
        EXPECT_EQ(json[ordered_json::json_pointer(c.pointer)], c.expected);
    }
}

// The stored text is "system-proxy" and not the enumerator's name systemProxy.
TEST_F(ConfigOptionsTest, ServiceModeIsReadByKeyText) {
    put("service-mode", QStringLiteral("system-proxy"));
    openStores();
    EXPECT_EQ(O::serviceMode().get(container).state(), ServiceMode::systemProxy);
    EXPECT_TRUE(write(O::serviceMode(), ServiceMode::proxy));
    EXPECT_EQ(stored("service-mode"), StoredValue(QStringLiteral("proxy")));
}

TEST_F(ConfigOptionsTest, WritesAreValidatedAndStoredInTheirForm) {
    openStores();
    // Ports run from 1 to 65535. The values just outside, 0 and 65536, are refused here, and both
    // ends are accepted below.
    EXPECT_FALSE(write(O::mixedPort(), 0));
    EXPECT_FALSE(write(O::mixedPort(), 65536));
    EXPECT_FALSE(write(O::warpPort(), 0));
    // Checked before the first accepted write of this key: a refused value leaves no entry behind,
    // not even the default.
    EXPECT_FALSE(stored("mixed-port"));
    EXPECT_TRUE(write(O::mixedPort(), 1));
    EXPECT_TRUE(write(O::clashApiPort(), 65535));
    // Numbers are stored as qint64, and the expected value has to be of that kind to compare
    // equal.
    EXPECT_EQ(stored("clash-api-port"), StoredValue(qint64(65535)));

    EXPECT_FALSE(write(O::remoteDnsAddress(), QStringLiteral("   ")));
    EXPECT_FALSE(write(O::directDnsAddress(), QString()));
    // A ws address is refused and https is accepted, so the scheme decides and not just whether
    // the text parses.
    EXPECT_FALSE(write(O::connectionTestUrl(), QStringLiteral("ws://probe.example.com")));
    EXPECT_TRUE(write(O::connectionTestUrl(), QStringLiteral("https://probe.example.com/ok")));

    // The interval is stored in whole seconds and the rest is cut off: 90900 ms becomes 90, where
    // rounding would give 91.
    EXPECT_TRUE(
        write(O::urlTestInterval(), ConfigOptions::Interval(std::chrono::milliseconds(90900))));
    EXPECT_EQ(stored("url-test-interval"), StoredValue(qint64(90)));
    // A range with only its lower end is written as that number alone, without a dash.
    EXPECT_TRUE(write(O::tlsFragmentSize(), OptionalRange{5, std::nullopt}));
    EXPECT_EQ(stored("tls-fragment-size"), StoredValue(QStringLiteral("5")));
    EXPECT_TRUE(write(O::warpNoise(), OptionalRange{}));
    // An empty range is stored as empty text. The key is present, which differs from a key that
    // was never written.
    EXPECT_EQ(stored("warp-noise"), StoredValue(QString()));
    EXPECT_TRUE(write(O::balancerStrategy(), BalancerStrategy::consistentHash));
    // The stored text need not match the enumerator: consistentHash becomes "consistent-hashing",
    // while the detour mode below keeps the camel-case form.
    EXPECT_EQ(stored("balancer-strategy"), StoredValue(QStringLiteral("consistent-hashing")));
    EXPECT_TRUE(write(O::warpDetourMode(), WarpDetourMode::proxyOverWarp));
    EXPECT_EQ(stored("warp-detour-mode"), StoredValue(QStringLiteral("proxyOverWarp")));
    EXPECT_TRUE(write(O::remoteDnsDomainStrategy(), DomainStrategy::auto_));
    EXPECT_EQ(stored("remote-dns-domain-strategy"), StoredValue(QString()));
    EXPECT_TRUE(write(O::region(), Region::cn));
    EXPECT_EQ(stored("region"), StoredValue(QStringLiteral("cn")));
}

TEST_F(ConfigOptionsTest, WarpSecretsLiveInTheCredentialStoreAndReachTheDocument) {
    // Must precede document(), which opens the protected store and reads its keys.
    putSecret("warp-license-key", "LICENSE-1");
    const auto initial = document();
    EXPECT_EQ(initial["warp"]["license-key"], "LICENSE-1");
    EXPECT_TRUE(write(O::warpWireguardConfig(), QStringLiteral(R"({"private-key":"PRIVATE"})")));
    EXPECT_TRUE(write(O::warp2AccessToken(), QStringLiteral("TOKEN-2")));
    EXPECT_TRUE(write(O::warpAccountId(), QStringLiteral("account-1")));
    EXPECT_EQ(secret("warp-wireguard-config"), R"({"private-key":"PRIVATE"})");
    EXPECT_EQ(secret("warp2-access-token"), "TOKEN-2");
    // The configuration is a secret and must not appear in the plain store. The account id is not
    // one, so it is kept there.
    EXPECT_FALSE(stored("warp-wireguard-config"));
    EXPECT_EQ(stored("warp-account-id"), StoredValue(QStringLiteral("account-1")));

    auto& notifier = O::singboxConfigOptions(container);
    EXPECT_EQ(notifier.state().warp.wireguardConfig, R"({"private-key":"PRIVATE"})");
    EXPECT_EQ(notifier.state().warp2.accessToken, "TOKEN-2");
    // Joins the two places where a secret could leak as text: the log lines and the notifier's
    // description of its state. The word PRIVATE is only the inner part of the stored
    // configuration, so a partial quote is found as well.
    const QString logged = logs.lines().join('\n') + notifier.describeState();
    for (const char* secret : {"LICENSE-1", "PRIVATE", "TOKEN-2"})
        EXPECT_FALSE(logged.contains(secret)) << secret;
}

TEST_F(ConfigOptionsTest, TheDocumentFollowsEverySettingButTheServiceMode) {
    openStores();
    auto& notifier = O::singboxConfigOptions(container);
    int published = 0;
    // Connected after the notifier is built, so the first build is not counted.
    QObject::connect(&notifier, &Holder::changed, [&] { ++published; });

    // The two accounts share this setting. One update changes both parts of the document but is
    // published once.
    test::await(O::warpNoiseMode().get(container).update("m6"));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(notifier.state().warp.noiseMode, "m6");
    EXPECT_EQ(notifier.state().warp2.noiseMode, "m6");
    test::await(O::enableTlsPadding().get(container).update(true));
    EXPECT_TRUE(notifier.state().tlsTricks.enablePadding);
    EXPECT_EQ(published, 2);
    // The document holds no service mode, so this update must leave the count at 2.
    test::await(O::serviceMode().get(container).update(ServiceMode::proxy));
    EXPECT_EQ(published, 2);
}

TEST_F(ConfigOptionsTest, OverridesMergeIntoACopyOfTheDocument) {
    openStores();
    const auto& repository = container.get<ConfigOptionRepository>();
    const auto current = repository.currentOptions();

    // No text at all and text without braces both count as no override. They give the current
    // options back instead of a failure.
    for (const std::optional<QString>& text :
         {std::optional<QString>(), std::optional<QString>("no braces")}) {
        const auto unchanged = repository.fullOptionsOverrided(text);
        ASSERT_TRUE(unchanged);
        EXPECT_EQ(*unchanged, current);
    }

    // The merge goes into nested objects: only warp.enable is replaced and warp.mode keeps its
    // value. The fraction of 1400.5 is dropped for the whole-number mtu.
    const auto merged =
        repository.fullOptionsOverrided(R"({"warp": {"enable": true}, "mtu": 1400.5})");
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->warp.enable);
    EXPECT_EQ(merged->warp.mode, WarpDetourMode::warpOverProxy);
    EXPECT_EQ(merged->mtu, 1400);
    // Neither the live document nor the store sees the override.
    EXPECT_EQ(O::singboxConfigOptions(container).state(), current);
    EXPECT_FALSE(stored("mtu"));

    // Four ways to be refused: broken JSON, an array instead of an object, a value of the wrong
    // kind and a mode that does not exist.
    for (const char* text :
         {"{not json", R"([{"mtu": 1}])", R"({"mtu": "big"})", R"({"warp": {"mode": "off"}})"}) {
        SCOPED_TRACE(text);
        const auto refused = repository.fullOptionsOverrided(QString::fromUtf8(text));
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().as<ConfigOptionUnexpectedFailure>());
    }
}

TEST(ConfigOptionFailureTest, TextFormsAndPresentations) {
    const Translations t;
    const ConfigOptionFailure missing = MissingWarpConfigFailure{};
    EXPECT_EQ(missing.toString(), "ConfigOptionFailure.missingWarp()");
    EXPECT_EQ(missing.present(t), (FailurePresentation{"Missing WARP config", std::nullopt}));
    // A missing configuration is marked as expected, whereas the wrapped error below is marked as
    // unexpected.
    EXPECT_EQ(Failure(missing).marker(), FailureMarker::expected);

    const auto unexpected = ConfigOptionFailure::unexpected(PlainError{"bad"}, "trace");
    EXPECT_EQ(unexpected.toString(),
              "ConfigOptionFailure.unexpected(error: bad, stackTrace: trace)");
    EXPECT_EQ(unexpected.present(t), (FailurePresentation{"Unexpected error", std::nullopt}));
    EXPECT_EQ(Failure(unexpected).marker(), FailureMarker::unexpected);
    EXPECT_EQ(Failure(unexpected).wrappedError(), Failure(PlainError{"bad"}));
    // The same error without its trace is a different failure, so the trace takes part in the
    // comparison.
    EXPECT_NE(unexpected, ConfigOptionFailure::unexpected(PlainError{"bad"}));
}

}  // namespace
}  // namespace quillon
