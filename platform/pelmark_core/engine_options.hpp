#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace quillon::platform::pelmark {

// The part of the options document that decides how a configuration is
// completed. Keys the engine does not use are ignored; missing keys keep the
// defaults below, which match the app's option defaults.
struct EngineOptions {
    std::string logLevel = "warn";
    std::string ipv6Mode = "ipv4_only";
    std::string remoteDnsAddress = "tcp://8.8.8.8";
    std::string remoteDnsStrategy;
    std::string directDnsAddress = "1.1.1.1";
    std::string directDnsStrategy;
    int mixedPort = 12334;
    bool enableTun = true;
    int mtu = 9000;
    std::string tunStack = "gvisor";
    bool strictRoute = true;
    bool setSystemProxy = false;
    bool allowConnectionFromLan = false;
    bool bypassLan = false;
    bool independentDnsCache = true;
    nlohmann::ordered_json rules = nlohmann::ordered_json::array();

    // Throws std::invalid_argument naming the option that is wrong.
    static EngineOptions fromJson(const nlohmann::ordered_json& document);
};

}  // namespace quillon::platform::pelmark
