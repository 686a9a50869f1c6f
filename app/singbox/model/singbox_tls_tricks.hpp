#pragma once

#include "core/model/optional_range.hpp"

#include <nlohmann/json.hpp>

namespace quillon {

// The TLS tricks of the engine options: fragmenting, mixed-case SNI, padding.
struct SingboxTlsTricks {
    bool enableFragment = false;
    OptionalRange fragmentSize{};
    OptionalRange fragmentSleep{};
    bool mixedSniCase = false;
    bool enablePadding = false;
    OptionalRange paddingSize{};

    bool operator==(const SingboxTlsTricks&) const = default;

    nlohmann::ordered_json toJson() const;
    // Every key is required; throws on a missing key or a value of another kind.
    static SingboxTlsTricks fromJson(const nlohmann::ordered_json& json);
    QString toString() const;
};

size_t qHash(const SingboxTlsTricks& tricks, size_t seed = 0);

}  // namespace quillon
