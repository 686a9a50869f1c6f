#pragma once

#include "singbox/model/singbox_config_enum.hpp"
#include "singbox/model/singbox_rule.hpp"
#include "singbox/model/singbox_tls_tricks.hpp"
#include "singbox/model/singbox_warp_option.hpp"

#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace quillon {

// The engine options document sent to the core. It carries the WARP
// secrets: only `toString` is fit for a log line.
struct SingboxConfigOption {
    QString region{};
    BalancerStrategy balancerStrategy = BalancerStrategy::roundRobin;
    bool blockAds = false;
    bool useXrayCoreWhenPossible = false;
    bool enableFullConfig = false;
    LogLevel logLevel = LogLevel::warn;
    bool resolveDestination = false;
    IPv6Mode ipv6Mode = IPv6Mode::disable;
    QString remoteDnsAddress{};
    DomainStrategy remoteDnsDomainStrategy = DomainStrategy::auto_;
    QString directDnsAddress{};
    DomainStrategy directDnsDomainStrategy = DomainStrategy::auto_;
    int mixedPort = 0;
    int tproxyPort = 0;
    int directPort = 0;
    int redirectPort = 0;
    TunImplementation tunImplementation = TunImplementation::gvisor;
    int mtu = 0;
    bool strictRoute = false;
    QString connectionTestUrl{};
    std::chrono::microseconds urlTestInterval{0};
    bool enableClashApi = false;
    int clashApiPort = 0;
    bool enableTun = false;
    bool setSystemProxy = false;
    bool bypassLan = false;
    bool allowConnectionFromLan = false;
    bool enableFakeDns = false;
    bool independentDnsCache = false;
    std::vector<SingboxRule> rules{};
    SingboxTlsTricks tlsTricks{};
    SingboxWarpOption warp{};
    SingboxWarpOption warp2{};

    bool operator==(const SingboxConfigOption&) const = default;

    // The 33 keys in declaration order; the interval in whole seconds.
    nlohmann::ordered_json toJson() const;
    // Strict: every key is required and of its kind; unknown keys are
    // ignored. Throws, naming the key, on any refusal.
    static SingboxConfigOption fromJson(const nlohmann::ordered_json& json);
    // The compact text the engine receives. Holds secrets: never log it.
    std::string toJsonText() const;
    // The members without the WARP secrets.
    QString toString() const;
};

size_t qHash(const SingboxConfigOption& options, size_t seed = 0);

}  // namespace quillon
