/*
 * Converts the engine options between the record, their JSON document and a readable text. toJson
 * and fromJson must agree on every key, and both leave rules, TLS tricks and WARP parts to the
 * nested types. toJsonText and qHash both start from toJson, so a change there alters the text the
 * engine gets and the hash alike. toString is built separately, with member names in place of
 * document keys. A new member therefore needs an entry in toJson, fromJson and toString.
 */
#include "singbox/model/singbox_config_option.hpp"

#include "core/model/text_form.hpp"
#include "core/utils/interval_in_seconds_converter.hpp"
#include "singbox/model/json_fields.hpp"

#include <QStringList>

namespace quillon {

using namespace json_fields;

Json SingboxConfigOption::toJson() const {
    // Starts as an explicit array so that an empty rule list is written as []. A default Json
    // would be null, which fromJson refuses.
    Json rulesJson = Json::array();
    for (const auto& rule : rules) rulesJson.push_back(rule.toJson());
    // The braces become a JSON object because each entry is a pair that starts with a text. The
    // order of the entries is kept in the output, so moving one changes both toJsonText and the
    // hash.
    return Json{
        {"region", text(region)},
        {"balancer-strategy", enumValue(balancerStrategy)},
        {"block-ads", blockAds},
        {"use-xray-core-when-possible", useXrayCoreWhenPossible},
        {"enable-full-config", enableFullConfig},
        {"log-level", enumValue(logLevel)},
        {"resolve-destination", resolveDestination},
        {"ipv6-mode", enumValue(ipv6Mode)},
        {"remote-dns-address", text(remoteDnsAddress)},
        {"remote-dns-domain-strategy", enumValue(remoteDnsDomainStrategy)},
        {"direct-dns-address", text(directDnsAddress)},
        {"direct-dns-domain-strategy", enumValue(directDnsDomainStrategy)},
        {"mixed-port", mixedPort},
        {"tproxy-port", tproxyPort},
        {"direct-port", directPort},
        {"redirect-port", redirectPort},
        {"tun-implementation", enumValue(tunImplementation)},
        {"mtu", mtu},
        {"strict-route", strictRoute},
        {"connection-test-url", text(connectionTestUrl)},
        {"url-test-interval", IntervalInSecondsConverter::toJson(urlTestInterval)},
        {"enable-clash-api", enableClashApi},
        {"clash-api-port", clashApiPort},
        {"enable-tun", enableTun},
        {"set-system-proxy", setSystemProxy},
        {"bypass-lan", bypassLan},
        {"allow-connection-from-lan", allowConnectionFromLan},
        {"enable-fake-dns", enableFakeDns},
        {"independent-dns-cache", independentDnsCache},
        {"rules", std::move(rulesJson)},
        {"tls-tricks", tlsTricks.toJson()},
        {"warp", warp.toJson()},
        {"warp2", warp2.toJson()},
    };
}

// Throws at the first refused member, so the caller never gets a half-filled record. The rules are
// decoded before the rest: a document with a bad rule and no "region" is refused for the rule.
SingboxConfigOption SingboxConfigOption::fromJson(const Json& json) {
    // Must come first: for a value that is not an object, required would report "[rules] is
    // missing" instead of the real mismatch.
    object(json, "options");
    const Json& rulesJson = required(json, "rules");
    // The loop below would not notice a wrong kind by itself: iterating a JSON object yields its
    // member values, and iterating null yields nothing, which would pass as an empty list.
    if (!rulesJson.is_array()) refuse("rules", "an array");
    std::vector<SingboxRule> rules;
    for (const auto& rule : rulesJson) rules.push_back(SingboxRule::fromJson(rule));
    // Designated initializers must follow the declaration order of the struct, and they are
    // evaluated in that order, which decides which bad key is reported. A member left out here
    // still compiles and silently takes its header default, such as 0 for mtu.
    return SingboxConfigOption{
        .region = readText(json, "region"),
        .balancerStrategy = readEnum<BalancerStrategy>(json, "balancer-strategy"),
        .blockAds = readBool(json, "block-ads"),
        .useXrayCoreWhenPossible = readBool(json, "use-xray-core-when-possible"),
        .enableFullConfig = readBool(json, "enable-full-config"),
        .logLevel = readEnum<LogLevel>(json, "log-level"),
        .resolveDestination = readBool(json, "resolve-destination"),
        .ipv6Mode = readEnum<IPv6Mode>(json, "ipv6-mode"),
        .remoteDnsAddress = readText(json, "remote-dns-address"),
        .remoteDnsDomainStrategy = readEnum<DomainStrategy>(json, "remote-dns-domain-strategy"),
        .directDnsAddress = readText(json, "direct-dns-address"),
        .directDnsDomainStrategy = readEnum<DomainStrategy>(json, "direct-dns-domain-strategy"),
        .mixedPort = readInt(json, "mixed-port"),
        .tproxyPort = readInt(json, "tproxy-port"),
        .directPort = readInt(json, "direct-port"),
        .redirectPort = readInt(json, "redirect-port"),
        .tunImplementation = readEnum<TunImplementation>(json, "tun-implementation"),
        .mtu = readInt(json, "mtu"),
        .strictRoute = readBool(json, "strict-route"),
        .connectionTestUrl = readText(json, "connection-test-url"),
        .urlTestInterval = readSeconds(json, "url-test-interval"),
        .enableClashApi = readBool(json, "enable-clash-api"),
        .clashApiPort = readInt(json, "clash-api-port"),
        .enableTun = readBool(json, "enable-tun"),
        .setSystemProxy = readBool(json, "set-system-proxy"),
        .bypassLan = readBool(json, "bypass-lan"),
        .allowConnectionFromLan = readBool(json, "allow-connection-from-lan"),
        .enableFakeDns = readBool(json, "enable-fake-dns"),
        .independentDnsCache = readBool(json, "independent-dns-cache"),
        .rules = std::move(rules),
        .tlsTricks = SingboxTlsTricks::fromJson(required(json, "tls-tricks")),
        .warp = SingboxWarpOption::fromJson(required(json, "warp")),
        .warp2 = SingboxWarpOption::fromJson(required(json, "warp2")),
    };
}

// dump without an indent gives one line without extra spaces. The texts inside are UTF-8, as
// toStdString made them.
std::string SingboxConfigOption::toJsonText() const {
    return toJson().dump();
}

// The enumerations need the quillon:: prefix because this member function hides the free toString
// templates. The interval borrows its JSON number and adds the unit, so ten minutes reads "600s",
// and an empty rule list reads "[]". What is masked or left out of the WARP parts is decided in
// SingboxWarpOption::toString.
QString SingboxConfigOption::toString() const {
    QStringList ruleTexts;
    for (const auto& rule : rules) ruleTexts << rule.toString();
    return recordText(
        "SingboxConfigOption",
        {
            {"region", region},
            {"balancerStrategy", quillon::toString(balancerStrategy)},
            {"blockAds", boolText(blockAds)},
            {"useXrayCoreWhenPossible", boolText(useXrayCoreWhenPossible)},
            {"enableFullConfig", boolText(enableFullConfig)},
            {"logLevel", quillon::toString(logLevel)},
            {"resolveDestination", boolText(resolveDestination)},
            {"ipv6Mode", quillon::toString(ipv6Mode)},
            {"remoteDnsAddress", remoteDnsAddress},
            {"remoteDnsDomainStrategy", quillon::toString(remoteDnsDomainStrategy)},
            {"directDnsAddress", directDnsAddress},
            {"directDnsDomainStrategy", quillon::toString(directDnsDomainStrategy)},
            {"mixedPort", QString::number(mixedPort)},
            {"tproxyPort", QString::number(tproxyPort)},
            {"directPort", QString::number(directPort)},
            {"redirectPort", QString::number(redirectPort)},
            {"tunImplementation", quillon::toString(tunImplementation)},
            {"mtu", QString::number(mtu)},
            {"strictRoute", boolText(strictRoute)},
            {"connectionTestUrl", connectionTestUrl},
            {"urlTestInterval",
             QString::fromStdString(IntervalInSecondsConverter::toJson(urlTestInterval).dump()) +
                 QLatin1Char('s')},
            {"enableClashApi", boolText(enableClashApi)},
            {"clashApiPort", QString::number(clashApiPort)},
            {"enableTun", boolText(enableTun)},
            {"setSystemProxy", boolText(setSystemProxy)},
            {"bypassLan", boolText(bypassLan)},
            {"allowConnectionFromLan", boolText(allowConnectionFromLan)},
            {"enableFakeDns", boolText(enableFakeDns)},
            {"independentDnsCache", boolText(independentDnsCache)},
            {"rules", QLatin1Char('[') + ruleTexts.join(QStringLiteral(", ")) + QLatin1Char(']')},
            {"tlsTricks", tlsTricks.toString()},
            {"warp", warp.toString()},
            {"warp2", warp2.toString()},
        });
}

// Equal options give equal documents, so the hash agrees with operator==. The reverse need not
// hold: intervals that differ by less than a second compare unequal but can share a hash, which a
// hash table tolerates. Each call builds and dumps the whole document, rules included, so the cost
// grows with the rule list.
size_t qHash(const SingboxConfigOption& options, size_t seed) {
    return hashOf(options.toJson(), seed);
}

}  // namespace quillon
