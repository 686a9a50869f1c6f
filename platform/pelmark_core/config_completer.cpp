#include "config_completer.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quillon::platform::pelmark {

namespace {

using Json = nlohmann::ordered_json;

const std::set<std::string, std::less<>> kServerTypes = {
    "socks",  "http",  "shadowsocks", "vmess",     "trojan", "hysteria", "hysteria2",
    "hy2",    "vless", "xvless",      "tuic",      "shadowtls", "ssh",   "anytls"};
const std::set<std::string, std::less<>> kBuiltInTypes = {"direct", "block", "dns"};
const std::set<std::string, std::less<>> kGroupTypes = {"selector", "urltest"};
const std::set<std::string, std::less<>> kOtherProxyTypes = {"wireguard", "tor"};

[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool isPort(const Json& value) {
    return value.is_number_integer() && value.get<long long>() >= 1 &&
           value.get<long long>() <= 65535;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        auto item = text.substr(start, end - start);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        if (first != std::string::npos) items.push_back(item.substr(first, last - first + 1));
        start = end + 1;
    }
    return items;
}

// What the outbounds of a checked configuration offer to the completion.
struct OutboundSummary {
    std::set<std::string> tags;
    std::vector<std::string> proxies;
    std::string firstGroup;
    std::string directTag;
    std::string blockTag;
    std::string firstTag;

    std::string freeTag(const std::string& base) const {
        std::string tag = base;
        for (int n = 1; tags.contains(tag); ++n) tag = base + "-" + std::to_string(n);
        return tag;
    }
};

OutboundSummary checkOutbounds(const Json& config) {
    const auto it = config.find("outbounds");
    if (it == config.end()) refuse("the configuration has no \"outbounds\"");
    if (!it->is_array()) refuse("\"outbounds\" must be an array");
    if (it->empty()) refuse("\"outbounds\" is empty");

    OutboundSummary summary;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& outbound = (*it)[i];
        const auto where = "outbounds[" + std::to_string(i) + "]";
        if (!outbound.is_object()) refuse(where + " must be an object");
        const auto type = outbound.value("type", Json()).is_string()
                              ? outbound["type"].get<std::string>() : std::string();
        const auto tag = outbound.value("tag", Json()).is_string()
                             ? outbound["tag"].get<std::string>() : std::string();
        if (type.empty()) refuse(where + " has no \"type\"");
        if (tag.empty()) refuse(where + " has no \"tag\"");
        if (!kServerTypes.contains(type) && !kBuiltInTypes.contains(type) &&
            !kGroupTypes.contains(type) && !kOtherProxyTypes.contains(type))
            refuse(where + ": unknown outbound type " + inQuotes(type));
        if (!summary.tags.insert(tag).second) refuse(where + ": the tag " + inQuotes(tag) + " is used twice");
        if (summary.firstTag.empty()) summary.firstTag = tag;

        const bool needsServer = kServerTypes.contains(type);
        if (needsServer || outbound.contains("server")) {
            const auto server = outbound.find("server");
            if (server == outbound.end() || !server->is_string() ||
                server->get_ref<const std::string&>().empty())
                refuse(where + " (" + tag + ") needs a \"server\"");
        }
        if (needsServer || outbound.contains("server_port")) {
            const auto port = outbound.find("server_port");
            if (port == outbound.end() || !isPort(*port))
                refuse(where + " (" + tag + ") needs a \"server_port\" from 1 to 65535");
        }
        if (ConfigCompleter::isProxyType(type)) summary.proxies.push_back(tag);
        if (kGroupTypes.contains(type) && summary.firstGroup.empty()) summary.firstGroup = tag;
        if (type == "direct" && summary.directTag.empty()) summary.directTag = tag;
        if (type == "block" && summary.blockTag.empty()) summary.blockTag = tag;
    }

    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& group = (*it)[i];
        if (!kGroupTypes.contains(group["type"].get<std::string>())) continue;
        const auto tag = group["tag"].get<std::string>();
        const auto where = "outbounds[" + std::to_string(i) + "] (" + tag + ")";
        const auto members = group.find("outbounds");
        if (members == group.end() || !members->is_array() || members->empty())
            refuse(where + " needs a non-empty \"outbounds\" list");
        for (const Json& member : *members) {
            if (!member.is_string() || member.get_ref<const std::string&>() == tag ||
                !summary.tags.contains(member.get<std::string>()))
                refuse(where + " names an unknown outbound " + (member.is_string()
                                                                    ? inQuotes(member.get<std::string>())
                                                                    : member.dump()));
        }
        if (const auto def = group.find("default"); def != group.end() &&
            std::find(members->begin(), members->end(), *def) == members->end())
            refuse(where + ": its \"default\" is not one of its outbounds");
    }
    return summary;
}

void checkSections(const Json& config) {
    if (!config.is_object()) refuse("the configuration must be a JSON object");
    for (const char* key : {"log", "dns", "route", "experimental"}) {
        const auto it = config.find(key);
        if (it != config.end() && !it->is_object()) refuse(inQuotes(key) + " must be an object");
    }
    if (const auto it = config.find("inbounds"); it != config.end()) {
        if (!it->is_array()) refuse("\"inbounds\" must be an array");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& inbound = (*it)[i];
            if (!inbound.is_object() || !inbound.value("type", Json()).is_string())
                refuse("inbounds[" + std::to_string(i) + "] must be an object with a \"type\"");
        }
    }
}

Json portConditions(const std::string& text, const std::string& where) {
    Json ports = Json::array(), ranges = Json::array();
    auto number = [&](std::string_view digits) {
        int value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || value < 1 || value > 65535)
            refuse(where + ": " + inQuotes(text) + " is not a port list");
        return value;
    };
    for (const auto& item : splitList(text)) {
        if (const auto dash = item.find('-'); dash != std::string::npos) {
            const int low = number(std::string_view(item).substr(0, dash));
            const int high = number(std::string_view(item).substr(dash + 1));
            ranges.push_back(std::to_string(low) + ":" + std::to_string(high));
        } else {
            ports.push_back(number(item));
        }
    }
    Json out = Json::object();
    if (!ports.empty()) out["port"] = ports;
    if (!ranges.empty()) out["port_range"] = ranges;
    return out;
}

}  // namespace

bool ConfigCompleter::isProxyType(const std::string& type) {
    return kServerTypes.contains(type) || kOtherProxyTypes.contains(type);
}

bool ConfigCompleter::isGroupType(const std::string& type) { return kGroupTypes.contains(type); }

Json ConfigCompleter::complete(const Json& config) const {
    checkSections(config);
    OutboundSummary outbounds = checkOutbounds(config);
    const auto& o = m_options;

    // Traffic goes to the configuration's first group, else to a selector over
    // its proxies, else to its first outbound.
    std::string selector;
    std::string final = outbounds.firstGroup;
    if (final.empty() && !outbounds.proxies.empty()) final = selector = outbounds.freeTag("select");
    if (final.empty()) final = outbounds.firstTag;
    outbounds.tags.insert(final);
    const bool viaProxy = !outbounds.firstGroup.empty() || !outbounds.proxies.empty();

    bool needDirect = false, needBlock = false;
    auto directTag = [&] {
        needDirect = true;
        if (outbounds.directTag.empty()) outbounds.directTag = outbounds.freeTag("direct");
        outbounds.tags.insert(outbounds.directTag);
        return outbounds.directTag;
    };
    auto blockTag = [&] {
        needBlock = true;
        if (outbounds.blockTag.empty()) outbounds.blockTag = outbounds.freeTag("block");
        outbounds.tags.insert(outbounds.blockTag);
        return outbounds.blockTag;
    };

    Json generated = Json::object();
    if (!config.contains("log")) generated["log"] = {{"level", o.logLevel}, {"timestamp", true}};

    if (!config.contains("dns")) {
        Json remote = {{"tag", "dns-remote"}, {"address", o.remoteDnsAddress},
                       {"address_resolver", "dns-direct"}};
        if (!o.remoteDnsStrategy.empty()) remote["strategy"] = o.remoteDnsStrategy;
        if (viaProxy) remote["detour"] = final;
        Json direct = {{"tag", "dns-direct"}, {"address", o.directDnsAddress}};
        if (!o.directDnsStrategy.empty()) direct["strategy"] = o.directDnsStrategy;
        generated["dns"] = {{"servers", Json::array({remote, direct})},
                            {"rules", Json::array({{{"outbound", "any"}, {"server", "dns-direct"}}})},
                            {"final", "dns-remote"},
                            {"strategy", o.ipv6Mode},
                            {"independent_cache", o.independentDnsCache}};
    }

    const auto inbounds = config.find("inbounds");
    if (inbounds == config.end() || inbounds->empty()) {
        Json list = Json::array();
        if (o.enableTun) {
            Json address = Json::array({"172.19.0.1/28"});
            if (o.ipv6Mode != "ipv4_only") address.push_back("fdfe:dcba:9876::1/126");
            Json tun = {{"type", "tun"}, {"tag", "tun-in"}};
            if (o.mtu > 0) tun["mtu"] = o.mtu;
            tun["address"] = address;
            tun["auto_route"] = true;
            tun["strict_route"] = o.strictRoute;
            tun["stack"] = o.tunStack;
            list.push_back(tun);
        }
        list.push_back({{"type", "mixed"},
                        {"tag", "mixed-in"},
                        {"listen", o.allowConnectionFromLan ? "0.0.0.0" : "127.0.0.1"},
                        {"listen_port", o.mixedPort},
                        {"set_system_proxy", o.setSystemProxy}});
        generated["inbounds"] = list;
    }

    if (!config.contains("route")) {
        Json rules = Json::array({{{"action", "sniff"}}, {{"protocol", "dns"}, {"action", "hijack-dns"}}});
        if (o.bypassLan) rules.push_back({{"ip_is_private", true}, {"outbound", directTag()}});
        Json ruleSets = Json::array();
        for (std::size_t i = 0; i < o.rules.size(); ++i) {
            const Json& rule = o.rules[i];
            const auto where = "option rules[" + std::to_string(i) + "]";
            auto text = [&](const char* key) {
                const auto it = rule.find(key);
                return it == rule.end() || it->is_null() ? std::string() : it->get<std::string>();
            };
            Json out = Json::object();
            if (const auto url = text("rule-set-url"); !url.empty()) {
                const auto tag = "rule-set-" + std::to_string(ruleSets.size() + 1);
                ruleSets.push_back({{"tag", tag}, {"type", "remote"}, {"format", "binary"},
                                    {"url", url}, {"download_detour", directTag()}});
                out["rule_set"] = Json::array({tag});
            }
            if (const auto domains = splitList(text("domains")); !domains.empty()) out["domain_suffix"] = domains;
            if (const auto ips = splitList(text("ip")); !ips.empty()) out["ip_cidr"] = ips;
            if (const auto ports = text("port"); !ports.empty()) out.update(portConditions(ports, where));
            if (const auto protocols = splitList(text("protocol")); !protocols.empty()) out["protocol"] = protocols;
            if (out.empty()) continue;  // a rule without conditions would catch everything
            if (const auto network = text("network"); !network.empty()) out["network"] = network;
            const auto target = text("outbound");
            out["outbound"] = target == "bypass" ? directTag() : target == "block" ? blockTag() : final;
            rules.push_back(out);
        }
        Json route = {{"rules", rules}};
        if (!ruleSets.empty()) route["rule_set"] = ruleSets;
        route["final"] = final;
        route["auto_detect_interface"] = true;
        generated["route"] = route;
    }

    Json outboundList = config["outbounds"];
    if (!selector.empty())
        outboundList.insert(outboundList.begin(),
                            Json{{"type", "selector"}, {"tag", selector},
                                 {"outbounds", outbounds.proxies}, {"default", outbounds.proxies.front()}});
    auto hasTag = [&](const std::string& tag) {
        return std::any_of(outboundList.begin(), outboundList.end(),
                           [&](const Json& ob) { return ob["tag"] == tag; });
    };
    if (needDirect && !hasTag(outbounds.directTag))
        outboundList.push_back({{"type", "direct"}, {"tag", outbounds.directTag}});
    if (needBlock && !hasTag(outbounds.blockTag))
        outboundList.push_back({{"type", "block"}, {"tag", outbounds.blockTag}});
    generated["outbounds"] = outboundList;

    // Sections in their usual order, then whatever else the configuration has.
    Json result = Json::object();
    for (const char* key : {"log", "dns", "inbounds", "outbounds", "route"}) {
        if (generated.contains(key))
            result[key] = generated[key];
        else if (config.contains(key))
            result[key] = config[key];
    }
    for (const auto& [key, value] : config.items())
        if (!result.contains(key)) result[key] = value;
    return result;
}

}  // namespace quillon::platform::pelmark
