/*
 * Maps the engine options' enumerations to and from their text forms. Each enumeration has an
 * OptionEnum specialization, a compile-time table of value, name and key, and the function
 * templates scan that table, so a new member needs both an enumerator and a row. The
 * OptionEnumeration concept admits only types with such a table. Keys serve the options document,
 * through enumValue and readEnum in json_fields; names serve toString and the lookup by name.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

// The enumerations of the engine options. Each member has a name (its text
// form is "<Enum>.<name>") and a key text, which is its value in the engine
// options document; the option settings store some by name, some by key.
namespace quillon {

enum class BalancerStrategy { roundRobin, consistentHash, stickySession };
// The application's log-level option, not the engine API's level.
enum class LogLevel { trace, debug, info, warn, error, fatal, panic };
// Names and keys differ in wording: disable is written as "ipv4_only" and enable as "prefer_ipv4",
// so a stored name cannot be read back with optionFromKey.
enum class IPv6Mode { disable, enable, prefer, only };
// The underscore is needed because auto is a C++ keyword; the name in the table is plain "auto".
enum class DomainStrategy { auto_, preferIpv6, preferIpv4, ipv4Only, ipv6Only };
enum class TunImplementation { mixed, system, gvisor };
enum class WarpDetourMode { proxyOverWarp, warpOverProxy };
enum class RuleNetwork { tcpAndUdp, tcp, udp };
enum class RuleOutbound { proxy, bypass, block };
// Not part of the document: how the home screen connects.
enum class ServiceMode { proxy, systemProxy, tun };

// One table row. The pointers refer to string literals, which live as long as the program, so rows
// own nothing.
template <class E>
struct OptionMember {
    E value;
    const char* name;
    const char* key;
};

// The members of each enumeration in declaration order.
template <class E>
struct OptionEnum;

template <>
struct OptionEnum<BalancerStrategy> {
    static constexpr const char* typeName = "BalancerStrategy";
    // The array size must equal the number of rows. One too small does not compile, but one too
    // large does, and leaves extra rows with null texts that the lookups would scan as well.
    static constexpr std::array<OptionMember<BalancerStrategy>, 3> members{{
        {BalancerStrategy::roundRobin, "roundRobin", "round-robin"},
        {BalancerStrategy::consistentHash, "consistentHash", "consistent-hashing"},
        {BalancerStrategy::stickySession, "stickySession", "sticky-sessions"},
    }};
};

template <>
struct OptionEnum<LogLevel> {
    static constexpr const char* typeName = "LogLevel";
    static constexpr std::array<OptionMember<LogLevel>, 7> members{{
        {LogLevel::trace, "trace", "trace"},
        {LogLevel::debug, "debug", "debug"},
        {LogLevel::info, "info", "info"},
        {LogLevel::warn, "warn", "warn"},
        {LogLevel::error, "error", "error"},
        {LogLevel::fatal, "fatal", "fatal"},
        {LogLevel::panic, "panic", "panic"},
    }};
};

template <>
struct OptionEnum<IPv6Mode> {
    static constexpr const char* typeName = "IPv6Mode";
    static constexpr std::array<OptionMember<IPv6Mode>, 4> members{{
        {IPv6Mode::disable, "disable", "ipv4_only"},
        {IPv6Mode::enable, "enable", "prefer_ipv4"},
        {IPv6Mode::prefer, "prefer", "prefer_ipv6"},
        {IPv6Mode::only, "only", "ipv6_only"},
    }};
};

template <>
struct OptionEnum<DomainStrategy> {
    static constexpr const char* typeName = "DomainStrategy";
    // Some keys also occur in IPv6Mode: "ipv4_only" means ipv4Only here but disable there. A key
    // therefore has a meaning only together with the enumeration given as template argument.
    static constexpr std::array<OptionMember<DomainStrategy>, 5> members{{
        {DomainStrategy::auto_, "auto", ""},
        {DomainStrategy::preferIpv6, "preferIpv6", "prefer_ipv6"},
        {DomainStrategy::preferIpv4, "preferIpv4", "prefer_ipv4"},
        {DomainStrategy::ipv4Only, "ipv4Only", "ipv4_only"},
        {DomainStrategy::ipv6Only, "ipv6Only", "ipv6_only"},
    }};
};

template <>
struct OptionEnum<TunImplementation> {
    static constexpr const char* typeName = "TunImplementation";
    static constexpr std::array<OptionMember<TunImplementation>, 3> members{{
        {TunImplementation::mixed, "mixed", "mixed"},
        {TunImplementation::system, "system", "system"},
        {TunImplementation::gvisor, "gvisor", "gvisor"},
    }};
};

template <>
struct OptionEnum<WarpDetourMode> {
    static constexpr const char* typeName = "WarpDetourMode";
    static constexpr std::array<OptionMember<WarpDetourMode>, 2> members{{
        {WarpDetourMode::proxyOverWarp, "proxyOverWarp", "proxy_over_warp"},
        {WarpDetourMode::warpOverProxy, "warpOverProxy", "warp_over_proxy"},
    }};
};

template <>
struct OptionEnum<RuleNetwork> {
    static constexpr const char* typeName = "RuleNetwork";
    static constexpr std::array<OptionMember<RuleNetwork>, 3> members{{
        {RuleNetwork::tcpAndUdp, "tcpAndUdp", ""},
        {RuleNetwork::tcp, "tcp", "tcp"},
        {RuleNetwork::udp, "udp", "udp"},
    }};
};

template <>
struct OptionEnum<RuleOutbound> {
    static constexpr const char* typeName = "RuleOutbound";
    static constexpr std::array<OptionMember<RuleOutbound>, 3> members{{
        {RuleOutbound::proxy, "proxy", "proxy"},
        {RuleOutbound::bypass, "bypass", "bypass"},
        {RuleOutbound::block, "block", "block"},
    }};
};

template <>
struct OptionEnum<ServiceMode> {
    static constexpr const char* typeName = "ServiceMode";
    // The name and key of tun differ, so "vpn" is found by optionFromKey and "tun" only by
    // optionFromName.
    static constexpr std::array<OptionMember<ServiceMode>, 3> members{{
        {ServiceMode::proxy, "proxy", "proxy"},
        {ServiceMode::systemProxy, "systemProxy", "system-proxy"},
        {ServiceMode::tun, "tun", "vpn"},
    }};
};

// For a type without a specialization OptionEnum is only declared, so this test fails and the
// templates below drop out of overload resolution. That lets the toString template stand beside
// the other toString functions of the namespace.
template <class E>
concept OptionEnumeration = requires {
    OptionEnum<E>::members;
};

// Gives a null QString for a value without a row, such as an integer cast to the enumeration or an
// enumerator added without its row.
template <OptionEnumeration E>
QString optionName(E value) {
    for (const auto& m : OptionEnum<E>::members)
        if (m.value == value) return QString::fromLatin1(m.name);
    return {};
}

// A value without a row gives a null QString, which enumValue would write to the document as an
// empty text with no error.
template <OptionEnumeration E>
QString optionKey(E value) {
    for (const auto& m : OptionEnum<E>::members)
        if (m.value == value) return QString::fromLatin1(m.key);
    return {};
}

// The comparison is exact and case-sensitive: "Tcp" does not find RuleNetwork::tcp. An unknown
// name gives nothing and leaves the reaction to the caller.
template <OptionEnumeration E>
std::optional<E> optionFromName(const QString& name) {
    for (const auto& m : OptionEnum<E>::members)
        if (name == QLatin1String(m.name)) return m.value;
    return std::nullopt;
}

// The first matching row wins, so keys must be unique within one enumeration; a member with a
// repeated key could be written but would be read back as the earlier one. readEnum turns an empty
// result into a refusal.
template <OptionEnumeration E>
std::optional<E> optionFromKey(const QString& key) {
    for (const auto& m : OptionEnum<E>::members)
        if (key == QLatin1String(m.key)) return m.value;
    return std::nullopt;
}

// "<Enum>.<name>", e.g. "BalancerStrategy.roundRobin".
template <OptionEnumeration E>
QString toString(E value) {
    // Built from the name, not the key: IPv6Mode::disable gives "IPv6Mode.disable", although the
    // document holds "ipv4_only".
    return QString::fromLatin1(OptionEnum<E>::typeName) + QLatin1Char('.') + optionName(value);
}

// The service modes in the order the home screen offers them.
constexpr std::array<ServiceMode, 3> serviceModeChoices() {
    return {ServiceMode::proxy, ServiceMode::systemProxy, ServiceMode::tun};
}

}  // namespace quillon
