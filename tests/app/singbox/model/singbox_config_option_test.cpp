#include "singbox/model/singbox_config_option.hpp"
#include "core/model/failure.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using nlohmann::ordered_json;
using namespace std::chrono_literals;

SingboxWarpOption warpSample(const QString& secretSuffix) {
    return SingboxWarpOption{
        .enable = true,
        .mode = WarpDetourMode::proxyOverWarp,
        .wireguardConfig = R"({"private-key":"PRIV)" + secretSuffix + R"("})",
        .licenseKey = "LICENSE" + secretSuffix,
        .accountId = "acc" + secretSuffix,
        .accessToken = "TOKEN" + secretSuffix,
        .cleanIp = "auto",
        .cleanPort = 2408,
        .noise = OptionalRange{},
        .noiseSize = OptionalRange{5, std::nullopt},
        .noiseDelay = OptionalRange{10, 30},
        .noiseMode = "m4",
    };
}

SingboxConfigOption sample() {
    return SingboxConfigOption{
        .region = "ir",
        .balancerStrategy = BalancerStrategy::stickySession,
        .blockAds = true,
        .useXrayCoreWhenPossible = false,
        .enableFullConfig = true,
        .logLevel = LogLevel::panic,
        .resolveDestination = true,
        .ipv6Mode = IPv6Mode::enable,
        .remoteDnsAddress = "tcp://8.8.8.8",
        .remoteDnsDomainStrategy = DomainStrategy::auto_,
        .directDnsAddress = "1.1.1.1",
        .directDnsDomainStrategy = DomainStrategy::ipv6Only,
        .mixedPort = 12334,
        .tproxyPort = 12335,
        .directPort = 12337,
        .redirectPort = 12336,
        .tunImplementation = TunImplementation::mixed,
        .mtu = 9000,
        .strictRoute = false,
        .connectionTestUrl = "http://example.com/t",
        .urlTestInterval = 90s,
        .enableClashApi = true,
        .clashApiPort = 16756,
        .enableTun = true,
        .setSystemProxy = false,
        .bypassLan = true,
        .allowConnectionFromLan = false,
        .enableFakeDns = true,
        .independentDnsCache = false,
        .rules = {SingboxRule{.domains = "example.com",
                              .network = RuleNetwork::udp,
                              .outbound = RuleOutbound::block},
                  SingboxRule{}},
        .tlsTricks = {.enableFragment = true,
                      .fragmentSize = {10, 30},
                      .fragmentSleep = {2, 8},
                      .mixedSniCase = true,
                      .enablePadding = false,
                      .paddingSize = {1, 1500}},
        .warp = warpSample("1"),
        .warp2 = warpSample("2"),
    };
}

const char* const kSampleJson =
    R"({"region":"ir","balancer-strategy":"sticky-sessions","block-ads":true,"use-xray-core-when-possible":false,)"
    R"("enable-full-config":true,"log-level":"panic","resolve-destination":true,"ipv6-mode":"prefer_ipv4",)"
    R"("remote-dns-address":"tcp://8.8.8.8","remote-dns-domain-strategy":"","direct-dns-address":"1.1.1.1",)"
    R"("direct-dns-domain-strategy":"ipv6_only","mixed-port":12334,"tproxy-port":12335,"direct-port":12337,)"
    R"("redirect-port":12336,"tun-implementation":"mixed","mtu":9000,"strict-route":false,)"
    R"("connection-test-url":"http://example.com/t","url-test-interval":90,"enable-clash-api":true,)"
    R"("clash-api-port":16756,"enable-tun":true,"set-system-proxy":false,"bypass-lan":true,)"
    R"("allow-connection-from-lan":false,"enable-fake-dns":true,"independent-dns-cache":false,)"
    R"("rules":[{"rule-set-url":null,"domains":"example.com","ip":null,"port":null,"protocol":null,)"
    R"("network":"udp","outbound":"block"},{"rule-set-url":null,"domains":null,"ip":null,"port":null,)"
    R"("protocol":null,"network":"","outbound":"proxy"}],)"
    R"("tls-tricks":{"enable-fragment":true,"fragment-size":"10-30","fragment-sleep":"2-8","mixed-sni-case":true,)"
    R"("enable-padding":false,"padding-size":"1-1500"},)"
    R"("warp":{"enable":true,"mode":"proxy_over_warp","wireguard-config":"{\"private-key\":\"PRIV1\"}",)"
    R"("license-key":"LICENSE1","account-id":"acc1","access-token":"TOKEN1","clean-ip":"auto","clean-port":2408,)"
    R"("noise":"","noise-size":"5","noise-delay":"10-30","noise-mode":"m4"},)"
    R"("warp2":{"enable":true,"mode":"proxy_over_warp","wireguard-config":"{\"private-key\":\"PRIV2\"}",)"
    R"("license-key":"LICENSE2","account-id":"acc2","access-token":"TOKEN2","clean-ip":"auto","clean-port":2408,)"
    R"("noise":"","noise-size":"5","noise-delay":"10-30","noise-mode":"m4"}})";

TEST(SingboxConfigOptionTest, EncodesTheKeysInOrderAsCompactJson) {
    EXPECT_EQ(sample().toJsonText(), kSampleJson);
}

TEST(SingboxConfigOptionTest, DecodingTheEncodingGivesTheSameDocument) {
    const auto options = sample();
    const auto decoded = SingboxConfigOption::fromJson(ordered_json::parse(options.toJsonText()));
    EXPECT_EQ(decoded, options);
    EXPECT_EQ(qHash(decoded), qHash(options));

    auto fraction = options;
    fraction.urlTestInterval = 1900ms;
    const auto cut = SingboxConfigOption::fromJson(fraction.toJson());
    EXPECT_EQ(cut.urlTestInterval, 1s);
    EXPECT_NE(cut, fraction);
}

TEST(SingboxConfigOptionTest, EveryEnumerationMemberHasItsOwnNameAndKey) {
    const auto check = [](auto members) {
        for (const auto& m : members) {
            SCOPED_TRACE(m.name);
            EXPECT_EQ(optionFromName<decltype(m.value)>(m.name), m.value);
            EXPECT_EQ(optionFromKey<decltype(m.value)>(m.key), m.value);
        }
    };
    check(OptionEnum<BalancerStrategy>::members);
    check(OptionEnum<LogLevel>::members);
    check(OptionEnum<IPv6Mode>::members);
    check(OptionEnum<DomainStrategy>::members);
    check(OptionEnum<TunImplementation>::members);
    check(OptionEnum<WarpDetourMode>::members);
    check(OptionEnum<RuleNetwork>::members);
    check(OptionEnum<RuleOutbound>::members);
    check(OptionEnum<ServiceMode>::members);
    EXPECT_EQ(toString(BalancerStrategy::roundRobin), "BalancerStrategy.roundRobin");
    EXPECT_EQ(toString(DomainStrategy::auto_), "DomainStrategy.auto");
}

// The sample's JSON with one change at `pointer`: a value, or removal.
ordered_json changed(const char* pointer, std::optional<ordered_json> value) {
    auto json = ordered_json::parse(kSampleJson);
    const ordered_json::json_pointer at(pointer);
    if (value)
        json[at] = *value;
    else
        json[at.parent_pointer()].erase(at.back());
    return json;
}

TEST(SingboxConfigOptionTest, DecodingIsStrict) {
    const struct {
        const char* pointer;
        std::optional<ordered_json> value;
        const char* message;
    } refused[] = {
        {"/region", nullptr, "[region] must be a string"},
        {"/warp2", std::nullopt, "[warp2] is missing"},
        {"/mixed-port", "12334", "[mixed-port] must be a number"},
        {"/block-ads", 1, "[block-ads] must be a boolean"},
        {"/log-level", "verbose", "[log-level] must be LogLevel"},
        {"/ipv6-mode", "disable", "[ipv6-mode] must be IPv6Mode"},
        {"/url-test-interval", "90", "[url-test-interval] must be a number"},
        {"/rules", ordered_json::object(), "[rules] must be an array"},
        {"/rules/0", "rule", "[rules] must be an object"},
        {"/rules/0/outbound", "direct", "[outbound] must be RuleOutbound"},
        {"/rules/0/domains", 5, "[domains] must be a string"},
        {"/tls-tricks", ordered_json::array(), "[tls-tricks] must be an object"},
        {"/tls-tricks/fragment-size", "a-b", "[fragment-size] must be a range text"},
        {"/warp/noise", "1-2-3", "[noise] must be a range text"},
        {"/warp/noise-delay", "-5", "[noise-delay] must be a range text"},
        {"/warp/clean-port", 1e12, "[clean-port] must be a number within the integer range"},
        {"/warp/license-key", nullptr, "[license-key] must be a string"},
        {"/warp2/mode", "warpOverProxy", "[mode] must be WarpDetourMode"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.pointer);
        try {
            SingboxConfigOption::fromJson(changed(c.pointer, c.value));
            ADD_FAILURE() << "accepted";
        } catch (const FailureException& e) {
            EXPECT_EQ(e.failure().toString(), c.message);
        }
    }
}

TEST(SingboxConfigOptionTest, DecodingAcceptsLenientForms) {
    auto json = changed("/mixed-port", 8080.9);
    json["/warp/clean-port"_json_pointer] = -3.7;
    json["/url-test-interval"_json_pointer] = 90.7;
    json["unknown-key"] = "ignored";
    json["/warp/noise-size"_json_pointer] = "";
    json["/rules"_json_pointer] =
        ordered_json::parse(R"([{}, {"network": null, "outbound": null, "ip": null}])");
    const auto options = SingboxConfigOption::fromJson(json);
    EXPECT_EQ(options.mixedPort, 8080);
    EXPECT_EQ(options.warp.cleanPort, -3);
    EXPECT_EQ(options.urlTestInterval, 90s);
    EXPECT_EQ(options.warp.noiseSize, OptionalRange{});
    ASSERT_EQ(options.rules.size(), 2u);
    EXPECT_EQ(options.rules[0], SingboxRule{});
    EXPECT_EQ(options.rules[1], SingboxRule{});
    EXPECT_EQ(options.rules[0].network, RuleNetwork::tcpAndUdp);
    EXPECT_EQ(options.rules[0].outbound, RuleOutbound::proxy);
}

TEST(SingboxConfigOptionTest, TextFormLeavesTheWarpSecretsOut) {
    const QString text = sample().toString();
    for (const char* secret : {"PRIV", "LICENSE", "TOKEN"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    EXPECT_TRUE(text.contains("wireguardConfig: [redacted]"));
    EXPECT_TRUE(text.contains("accountId: acc1"));
    EXPECT_TRUE(text.startsWith(
        "SingboxConfigOption(region: ir, balancerStrategy: BalancerStrategy.stickySession"));
    EXPECT_TRUE(SingboxWarpOption{}.toString().contains("wireguardConfig: ,"));
}

}  // namespace
}  // namespace quillon
