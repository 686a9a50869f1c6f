#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillon {

class ProfileParser {
public:
    // Merges a profile's override (a JSON object text) into the engine
    // options, objects key by key and everything else by replacement, and
    // gives back the same map. No text, or a text without "{", changes
    // nothing. Throws when the text is not a JSON object.
    static nlohmann::ordered_json& applyProfileOverride(nlohmann::ordered_json& options,
                                                        const std::optional<QString>& overrideText);
};

}  // namespace quillon
