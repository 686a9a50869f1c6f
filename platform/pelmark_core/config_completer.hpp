#pragma once

#include "engine_options.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quillon::platform::pelmark {

// What the engine keeps of one outbound of a completed configuration.
struct CompletedOutbound {
    std::string type;
    std::string tag;
    std::string server;
    std::uint32_t port = 0;
    // Groups only.
    std::vector<std::string> members;
    std::string defaultMember;
};

// Checks that a document is an engine configuration and completes it with the
// parts the options imply: log, inbounds, DNS, route, the main selector and
// the outbounds the route refers to. Parts the configuration has are kept. The
// result depends only on the configuration and the options.
class ConfigCompleter {
public:
    explicit ConfigCompleter(EngineOptions options) : m_options(std::move(options)) {}

    // Parses `text`, checks it and writes the completed configuration to `out`
    // (laid out with an indent of two). Subscriptions run to tens of
    // thousands of outbounds: each is checked and laid out as soon as it is
    // read and not kept as a document, and `text` is freed once read. Gives
    // the outbounds of the completed configuration. Throws
    // nlohmann::json::parse_error when `text` is not JSON, and
    // std::invalid_argument saying what is wrong when it is no configuration.
    std::vector<CompletedOutbound> complete(std::string text, std::ostream& out) const;

    // Outbound types that carry traffic to a server, not groups or built-ins.
    static bool isProxyType(const std::string& type);
    static bool isGroupType(const std::string& type);

private:
    EngineOptions m_options;
};

}  // namespace quillon::platform::pelmark
