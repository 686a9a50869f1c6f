#pragma once

#include "core/model/optional_range.hpp"
#include "singbox/model/singbox_config_enum.hpp"

#include <nlohmann/json.hpp>

namespace quillon {

// One WARP account of the engine options. The WireGuard configuration (it
// holds a private key), the licence key and the access token are secrets:
// the text form leaves them out.
struct SingboxWarpOption {
    bool enable = false;
    WarpDetourMode mode = WarpDetourMode::warpOverProxy;
    QString wireguardConfig{};
    QString licenseKey{};
    QString accountId{};
    QString accessToken{};
    QString cleanIp{};
    int cleanPort = 0;
    OptionalRange noise{};
    OptionalRange noiseSize{};
    OptionalRange noiseDelay{};
    QString noiseMode{};

    bool operator==(const SingboxWarpOption&) const = default;

    nlohmann::ordered_json toJson() const;
    // Every key is required; throws on a missing key or a value of another kind.
    static SingboxWarpOption fromJson(const nlohmann::ordered_json& json);
    // Without the secrets; whether a WireGuard configuration is set shows as
    // "[redacted]".
    QString toString() const;
};

size_t qHash(const SingboxWarpOption& warp, size_t seed = 0);

}  // namespace quillon
