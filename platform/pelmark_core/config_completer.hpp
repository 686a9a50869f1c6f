#pragma once

#include "engine_options.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace quillon::platform::pelmark {

// What the engine keeps of one outbound of a completed configuration. The
// delay and the time of its last test are the outbound board's.
struct OutboundEntry {
    std::string type;
    std::string host;
    std::uint32_t port = 0;
    int delay = 0;
    std::chrono::system_clock::time_point tested;
};

struct OutboundGroup {
    std::string tag;
    std::string type;
    std::vector<std::string> members;
    // The "default" member, or none.
    std::string selected;
};

// The outbounds of a completed configuration: each by its tag, and the
// groups in order.
struct CompletedOutbounds {
    std::map<std::string, OutboundEntry> byTag;
    std::vector<OutboundGroup> groups;
};

// Checks that a document is an engine configuration and completes it with the
// parts the options imply: log, inbounds, DNS, route, the main selector and
// the outbounds the route refers to. Parts the configuration has are kept. The
// result depends only on the configuration and the options.
class ConfigCompleter {
public:
    explicit ConfigCompleter(EngineOptions options) : m_options(std::move(options)) {}

    // Reads a configuration from `in`, checks it and writes the completed
    // configuration to `out` (laid out with an indent of two). Subscriptions
    // run to tens of thousands of outbounds: each is checked and laid out as
    // soon as it is read, and neither the text nor a document of them is
    // kept. Gives the outbounds of the completed configuration. Throws
    // nlohmann::json::parse_error when `in` is not JSON, and
    // std::invalid_argument saying what is wrong when it is no configuration.
    CompletedOutbounds complete(std::istream& in, std::ostream& out) const;

    // Outbound types that carry traffic to a server, not groups or built-ins.
    static bool isProxyType(const std::string& type);
    static bool isGroupType(const std::string& type);

private:
    EngineOptions m_options;
};

}  // namespace quillon::platform::pelmark
