#pragma once

#include "engine_options.hpp"

#include <nlohmann/json.hpp>

namespace quillon::platform::pelmark {

// Checks that a document is an engine configuration and completes it with the
// parts the options imply: log, inbounds, DNS, route, the main selector and
// the outbounds the route refers to. Parts the configuration has are kept. The
// result depends only on the configuration and the options.
class ConfigCompleter {
public:
    explicit ConfigCompleter(EngineOptions options) : m_options(std::move(options)) {}

    // Throws std::invalid_argument saying what is wrong.
    nlohmann::ordered_json complete(const nlohmann::ordered_json& config) const;

    // Outbound types that carry traffic to a server, not groups or built-ins.
    static bool isProxyType(const std::string& type);
    static bool isGroupType(const std::string& type);

private:
    EngineOptions m_options;
};

}  // namespace quillon::platform::pelmark
