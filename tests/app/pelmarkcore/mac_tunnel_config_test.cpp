/*
 * Checks how MacTunnelConfig rewrites a JSON configuration text: legacy DNS addresses become typed
 * servers, and the managed profile's outbounds get the device identifier. The tests go from single
 * addresses to whole texts, and then to the test for a full tunnel configuration. Results are
 * parsed back and compared as ordered JSON, so the order of members counts as well as their
 * values. Where nothing has to change, the input text itself must come back.
 */
#include "pelmarkcore/mac_tunnel_config.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

using Json = nlohmann::ordered_json;

const QString kDevice = QStringLiteral("mac_5e1f");
const char kUuid[] = "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21";

Json parsed(const QString& text) {
    // Text that is not JSON makes parse throw, which fails the test that called this.
    return Json::parse(text.toStdString());
}

QString text(const Json& json) {
    return QString::fromStdString(json.dump());
}

// A configuration whose DNS servers are the given ones.
QString withServers(const Json& servers, const Json& strategy = nullptr) {
    Json dns = {{"servers", servers}};
    // A null strategy leaves the member out, while an empty string writes it, so a test can tell
    // absent from empty.
    if (!strategy.is_null()) dns["strategy"] = strategy;
    return text({{"dns", dns}, {"outbounds", Json::array()}});
}

TEST(MacTunnelConfigTest, LegacyDnsAddressesBecomeTypedServers) {
    // An expected nullopt means that the address has no typed form.
    struct Case {
        const char* address;
        std::optional<Json> expected;
    };
    // The scheme gives the type, and an address without one means udp. Outer spaces, the brackets
    // of an IPv6 address and a lone "/" path are dropped, and the host is lowercased. A path is
    // kept for https and h3 but dropped for tls. Port 443 disappears from the https address, while
    // 853 on tls and 8443 on https stay as server_port.
    const Case cases[] = {
        {"1.1.1.1", Json{{"type", "udp"}, {"server", "1.1.1.1"}}},
        {"  8.8.4.4 ", Json{{"type", "udp"}, {"server", "8.8.4.4"}}},
        {"tcp://8.8.8.8", Json{{"type", "tcp"}, {"server", "8.8.8.8"}}},
        {"tls://1.1.1.1:853", Json{{"type", "tls"}, {"server", "1.1.1.1"}, {"server_port", 853}}},
        {"https://1.1.1.1/dns-query",
         Json{{"type", "https"}, {"server", "1.1.1.1"}, {"path", "/dns-query"}}},
        {"https://1.1.1.1/", Json{{"type", "https"}, {"server", "1.1.1.1"}}},
        {"https://dns.Example.org:443/q",
         Json{{"type", "https"}, {"server", "dns.example.org"}, {"path", "/q"}}},
        {"https://1.1.1.1:8443",
         Json{{"type", "https"}, {"server", "1.1.1.1"}, {"server_port", 8443}}},
        {"h3://1.1.1.1/dns-query",
         Json{{"type", "http3"}, {"server", "1.1.1.1"}, {"path", "/dns-query"}}},
        {"tls://1.1.1.1/ignored", Json{{"type", "tls"}, {"server", "1.1.1.1"}}},
        {"QUIC://dns.adguard.com", Json{{"type", "quic"}, {"server", "dns.adguard.com"}}},
        {"local://local", Json{{"type", "local"}}},
        {"[2001:db8::1]", Json{{"type", "udp"}, {"server", "2001:db8::1"}}},
        {"resolver", Json{{"type", "udp"}, {"server", "resolver"}}},
        // Not convertible.
        {"2001:db8::1", std::nullopt},
        {"dhcp://auto", std::nullopt},
        {"rcode://success", std::nullopt},
        {"   ", std::nullopt},
        {"udp://", std::nullopt},
    };
    for (const auto& [address, expected] : cases) {
        const auto converted = MacTunnelConfig::convertLegacyDnsAddress(QString::fromUtf8(address));
        EXPECT_EQ(converted, expected) << address;
    }
}

// For each server object, address_resolver becomes domain_resolver, address_strategy becomes
// domain_strategy, and strategy is taken out. The first non-empty strategy moves up to the dns
// object.
TEST(MacTunnelConfigTest, NormalisingRenamesResolverMembersAndLiftsTheFirstStrategy) {
    const QString input = withServers(Json::array({
        "not an object",
        {{"tag", "remote"},
         {"address", "tls://1.1.1.1:853"},
         {"address_resolver", "local"},
         {"strategy", ""},
         {"detour", "proxy"}},
        {{"tag", "direct"},
         {"address", "8.8.8.8"},
         {"address_strategy", "ipv4_only"},
         {"domain_strategy", "old"},
         {"strategy", "prefer_ipv4"}},
        {{"tag", "typed"}, {"type", "udp"}, {"address", "9.9.9.9"}, {"strategy", "ipv6_only"}},
        {{"tag", "named"}, {"server", "x"}, {"address", "dhcp://auto"}},
        {{"tag", "legacy"}, {"address", "dhcp://auto"}},
    }));
    const Json out = parsed(MacTunnelConfig::normalize(input));
    // The empty strategy of "remote" is passed over, "prefer_ipv4" of "direct" is lifted, and
    // "ipv6_only" of "typed" is dropped because it comes later. In "direct", address_strategy wins
    // over the old domain_strategy. "typed" and "named" keep their address since they already have
    // a type or a server, and "legacy" keeps its own because dhcp cannot be converted.
    const Json expected = {
        {"servers", Json::array({
                        "not an object",
                        {{"tag", "remote"},
                         {"detour", "proxy"},
                         {"domain_resolver", "local"},
                         {"type", "tls"},
                         {"server", "1.1.1.1"},
                         {"server_port", 853}},
                        {{"tag", "direct"},
                         {"domain_strategy", "ipv4_only"},
                         {"type", "udp"},
                         {"server", "8.8.8.8"}},
                        {{"tag", "typed"}, {"type", "udp"}, {"address", "9.9.9.9"}},
                        {{"tag", "named"}, {"server", "x"}, {"address", "dhcp://auto"}},
                        {{"tag", "legacy"}, {"address", "dhcp://auto"}},
                    })},
        {"strategy", "prefer_ipv4"},
    };
    EXPECT_EQ(out.at("dns"), expected);
    EXPECT_EQ(out.at("outbounds"), Json::array());

    // A DNS strategy of its own stays; an empty one is replaced.
    const Json kept = parsed(MacTunnelConfig::normalize(withServers(
        Json::array({{{"address", "1.1.1.1"}, {"strategy", "ipv4_only"}}}), "prefer_ipv6")));
    EXPECT_EQ(kept.at("dns").at("strategy"), "prefer_ipv6");
    const Json filled = parsed(MacTunnelConfig::normalize(
        withServers(Json::array({{{"address", "1.1.1.1"}, {"strategy", "ipv4_only"}}}), "")));
    EXPECT_EQ(filled.at("dns").at("strategy"), "");
}

TEST(MacTunnelConfigTest, TextsThatNeedNoChangeComeBackByteForByte) {
    // Each text gives a different reason to stay: broken JSON, a top level that is no object,
    // servers that are no array, a dns strategy that is no string, a server already typed, and an
    // address with no typed form. The odd spacing would be lost if a text were parsed and written
    // again.
    const QString untouched[] = {
        QStringLiteral("not json {"),
        QStringLiteral("[1, 2]"),
        QStringLiteral("{\"dns\": {\"servers\": {}}}"),
        QStringLiteral("{\"dns\": {\"servers\": [{\"address\": \"1.1.1.1\"}], \"strategy\": 4}}"),
        QStringLiteral("{ \"dns\":{\"servers\":[ {\"type\":\"udp\",\"server\":\"1.1.1.1\"} ]} }"),
        QStringLiteral("{\"dns\": {\"servers\": [{\"address\": \"dhcp://auto\"}]}}"),
    };
    for (const QString& input : untouched) {
        EXPECT_EQ(MacTunnelConfig::normalize(input), input);
        // Runs with the managed flag and a device identifier set, as none of these texts has
        // outbounds to receive it.
        EXPECT_EQ(MacTunnelConfig::prepare(input, true, kDevice), input);
    }

    // A changed one is written with two spaces per level.
    EXPECT_EQ(MacTunnelConfig::normalize(
                  QStringLiteral("{\"dns\":{\"servers\":[{\"address\":\"1.1.1.1\"}],\"x\":[]}}")),
              QStringLiteral("{\n"
                             "  \"dns\": {\n"
                             "    \"servers\": [\n"
                             "      {\n"
                             "        \"type\": \"udp\",\n"
                             "        \"server\": \"1.1.1.1\"\n"
                             "      }\n"
                             "    ],\n"
                             "    \"x\": []\n"
                             "  }\n"
                             "}"));
}

TEST(MacTunnelConfigTest, TheManagedProfileCarriesTheDeviceIdentifier) {
    const std::string uuid = kUuid;
    const std::string upper = "2F1C8BA4-3A39-4B1E-9D36-67A4F1D07B21";
    // A hysteria2 or hy2 password changes only if it is a UUID, alone or with one suffix after a
    // colon. A vless or xvless outbound gets a device_id member instead, and a trojan password
    // stays even when it is a UUID.
    const Json outbounds = Json::array({
        {{"type", "hysteria2"}, {"tag", "bare"}, {"password", uuid}},
        {{"type", "hy2"}, {"tag", "old device"}, {"password", upper + ":mac_old"}},
        {{"type", "hysteria2"}, {"tag", "current"}, {"password", uuid + ":mac_5e1f"}},
        {{"type", "hysteria2"}, {"tag", "two colons"}, {"password", uuid + ":a:b"}},
        {{"type", "hysteria2"}, {"tag", "not a uuid"}, {"password", "hunter2"}},
        {{"type", "vless"}, {"tag", "no id"}, {"uuid", uuid}},
        {{"type", "xvless"}, {"tag", "other id"}, {"device_id", "mac_old"}, {"flow", ""}},
        {{"type", "trojan"}, {"tag", "other"}, {"password", uuid}},
        "not an object",
    });
    const QString input = text({{"outbounds", outbounds}});

    const Json out = parsed(MacTunnelConfig::prepare(input, true, kDevice)).at("outbounds");
    EXPECT_EQ(out[0].at("password"), uuid + ":mac_5e1f");
    // The old suffix is replaced and the UUID keeps its capitals: "…7B21:mac_old" becomes
    // "…7B21:mac_5e1f".
    EXPECT_EQ(out[1].at("password"), upper + ":mac_5e1f");
    EXPECT_EQ(out[2].at("password"), uuid + ":mac_5e1f");
    // Two colons do not fit the form of a UUID with one suffix, so the password stays whole.
    EXPECT_EQ(out[3].at("password"), uuid + ":a:b");
    EXPECT_EQ(out[4].at("password"), "hunter2");
    // A missing device_id is added at the end.
    EXPECT_EQ(
        out[5],
        (Json{{"type", "vless"}, {"tag", "no id"}, {"uuid", uuid}, {"device_id", "mac_5e1f"}}));
    // An existing device_id is overwritten in its place, so flow still follows it.
    EXPECT_EQ(
        out[6],
        (Json{{"type", "xvless"}, {"tag", "other id"}, {"device_id", "mac_5e1f"}, {"flow", ""}}));
    EXPECT_EQ(out[7].at("password"), uuid);
    EXPECT_EQ(out[8], "not an object");

    // Not the managed profile, or no identifier: nothing is touched.
    EXPECT_EQ(MacTunnelConfig::prepare(input, false, kDevice), input);
    EXPECT_EQ(MacTunnelConfig::prepare(input, true, QString()), input);
    // Nothing to change: the same text.
    const QString current = text({{"outbounds", Json::array({outbounds[2]})}});
    EXPECT_EQ(MacTunnelConfig::applyManagedDeviceId(current, kDevice), current);
}

TEST(MacTunnelConfigTest, AFullConfigurationHasInboundsARouteAndDns) {
    // The first row is the smallest text that passes. Each of the others breaks one condition:
    // inbounds empty or no array, route missing or no object, dns null, an array at the top level,
    // or text that does not parse.
    const std::pair<const char*, bool> cases[] = {
        {R"({"inbounds":[{"type":"tun"}],"route":{},"dns":{}})", true},
        {R"({"inbounds":[],"route":{},"dns":{}})", false},
        {R"({"inbounds":{},"route":{},"dns":{}})", false},
        {R"({"inbounds":[1],"dns":{}})", false},
        {R"({"inbounds":[1],"route":[],"dns":{}})", false},
        {R"({"inbounds":[1],"route":{},"dns":null})", false},
        {R"([{"inbounds":[1],"route":{},"dns":{}}])", false},
        {"{", false},
    };
    for (const auto& [config, full] : cases)
        EXPECT_EQ(MacTunnelConfig::looksLikeFullTunnelConfig(QString::fromUtf8(config)), full)
            << config;
}

}  // namespace
}  // namespace quillon::test
