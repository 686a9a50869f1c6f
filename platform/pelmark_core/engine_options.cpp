/*
 * Turns a JSON options document into checked engine options. It starts from the struct's defaults
 * and lets a small reader overwrite a field when its key is present and valid; the first bad value
 * throws, so the caller gets a complete set of options or none. Routing rules are checked one by
 * one but stored as the JSON they came in.
 */
#include "engine_options.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quillon::platform::pelmark {

namespace {

using Json = nlohmann::ordered_json;

// Builds the one message form used for bad options, such as: option "mixed-port" must be a port
// number. Being noreturn, it lets callers go on without an else branch.
[[noreturn]] void refuse(std::string_view key, std::string_view expected) {
    throw std::invalid_argument("option \"" + std::string(key) + "\" must be " +
                                std::string(expected));
}

// Holds a reference to the document and hands out pointers into it, so the document must outlive
// the reader. A missing key leaves the output as it was, which is how defaults survive.
class Reader {
public:
    explicit Reader(const Json& document) : m_document(document) {}

    void text(const char* key, std::string& out, bool notBlank = false) const {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_string()) refuse(key, "a text");
        const auto& text = value->get_ref<const std::string&>();
        // Matches the empty text as well as one made of whitespace. Accepted text is stored
        // untrimmed.
        if (notBlank && text.find_first_not_of(" \t\r\n") == std::string::npos)
            refuse(key, "a text that is not blank");
        out = text;
    }

    void choice(const char* key, std::string& out, const std::vector<std::string_view>& allowed,
                std::string_view what) const {
        // Starts from the current value, so with a missing key it is the default that gets
        // checked; a default must therefore be in the allowed list. Working on a copy keeps a
        // refused value out of the result.
        std::string value = out;
        text(key, value);
        if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) refuse(key, what);
        out = value;
    }

    void flag(const char* key, bool& out) const {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_boolean()) refuse(key, "true or false");
        out = value->get<bool>();
    }

    void number(const char* key, int& out, int low, int high, std::string_view what) const {
        const Json* value = find(key);
        if (!value) return;
        if (!value->is_number()) refuse(key, what);
        // Drops the fraction before the range check, so 8080.9 becomes 8080 and 65535.5 still
        // passes as 65535. Comparing as double comes before the cast because converting a double
        // that does not fit an int is undefined; 1e20 is refused here.
        const double number = std::trunc(value->get<double>());
        if (number < low || number > high) refuse(key, what);
        out = static_cast<int>(number);
    }

    const Json* find(const char* key) const {
        const auto it = m_document.find(key);
        return it == m_document.end() ? nullptr : &*it;
    }

private:
    const Json& m_document;
};

// The empty entry must stay: both strategy fields default to it, and choice() checks the default
// when the key is missing.
const std::vector<std::string_view> kDomainStrategies = {
    "", "prefer_ipv4", "prefer_ipv6", "ipv4_only", "ipv6_only"};

void checkRule(const Json& rule, std::size_t index) {
    const auto where = "rules[" + std::to_string(index) + "]";
    if (!rule.is_object()) refuse(where, "an object");
    // In a rule, null counts as absent, unlike in the top-level options, where text(), flag() and
    // number() refuse it. Errors name the place, for example rules[2].ip.
    for (const char* key : {"rule-set-url", "domains", "ip", "port", "protocol"}) {
        const auto it = rule.find(key);
        if (it != rule.end() && !it->is_null() && !it->is_string())
            refuse(where + "." + key, "a text or null");
    }
    const Reader reader(rule);
    // These locals just receive the checked values and are then dropped. They start from allowed
    // values, as choice() requires.
    std::string network, outbound = "proxy";
    if (const Json* value = reader.find("network"); value && !value->is_null())
        reader.choice("network", network, {"", "tcp", "udp"}, "\"\", \"tcp\" or \"udp\"");
    if (const Json* value = reader.find("outbound"); value && !value->is_null())
        reader.choice("outbound", outbound, {"proxy", "bypass", "block"},
                      "\"proxy\", \"bypass\" or \"block\"");
}

}  // namespace

EngineOptions EngineOptions::fromJson(const Json& document) {
    if (!document.is_object()) throw std::invalid_argument("the options must be a JSON object");
    EngineOptions o;
    const Reader r(document);
    r.choice("log-level", o.logLevel, {"trace", "debug", "info", "warn", "error", "fatal", "panic"},
             "a log level");
    r.choice("ipv6-mode", o.ipv6Mode, {"ipv4_only", "prefer_ipv4", "prefer_ipv6", "ipv6_only"},
             "an IPv6 mode");
    r.text("remote-dns-address", o.remoteDnsAddress, true);
    r.choice("remote-dns-domain-strategy", o.remoteDnsStrategy, kDomainStrategies,
             "a domain strategy");
    r.text("direct-dns-address", o.directDnsAddress, true);
    r.choice("direct-dns-domain-strategy", o.directDnsStrategy, kDomainStrategies,
             "a domain strategy");
    r.number("mixed-port", o.mixedPort, 1, 65535, "a port number");
    r.flag("enable-tun", o.enableTun);
    r.number("mtu", o.mtu, 0, 65535, "an MTU up to 65535");
    r.choice("tun-implementation", o.tunStack, {"mixed", "system", "gvisor"},
             "\"mixed\", \"system\" or \"gvisor\"");
    r.flag("strict-route", o.strictRoute);
    r.flag("set-system-proxy", o.setSystemProxy);
    r.flag("allow-connection-from-lan", o.allowConnectionFromLan);
    r.flag("bypass-lan", o.bypassLan);
    r.flag("independent-dns-cache", o.independentDnsCache);
    if (const Json* rules = r.find("rules")) {
        if (!rules->is_array()) refuse("rules", "an array");
        for (std::size_t i = 0; i < rules->size(); ++i) checkRule((*rules)[i], i);
        // Copied whole after the last rule has passed, including keys that checkRule() does not
        // look at.
        o.rules = *rules;
    }
    return o;
}

}  // namespace quillon::platform::pelmark
