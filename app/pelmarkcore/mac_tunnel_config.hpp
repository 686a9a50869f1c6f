#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillon {

// Prepares a configuration for the engine the packet tunnel runs: legacy DNS
// server entries rewritten, and for the managed profile the device
// identifier put into its outbounds. Pure functions of their input; a text
// that is not what they expect passes through unchanged, byte for byte, as
// does a text that needs no change. A changed text is re-encoded with two
// spaces of indentation, members in their order.
class MacTunnelConfig {
public:
    // normalize, then, for the managed profile, applyManagedDeviceId.
    static QString prepare(const QString& text, bool isManaged, const QString& deviceId);

    // A JSON object with at least one inbound, a route object and a DNS object.
    static bool looksLikeFullTunnelConfig(const QString& text);

    // DNS servers given by "address" alone become typed servers; the
    // resolver and strategy members take their current names, and the first
    // per-server strategy becomes the DNS strategy when it has none.
    static QString normalize(const QString& text);

    // "tls://1.1.1.1:853" -> {"type": "tls", "server": "1.1.1.1", "server_port": 853};
    // none for an empty text, an invalid address or an unknown scheme.
    static std::optional<nlohmann::ordered_json> convertLegacyDnsAddress(const QString& address);

    // hysteria2 passwords of the form "<uuid>[:<anything>]" become
    // "<uuid>:<deviceId>"; vless outbounds get "device_id".
    static QString applyManagedDeviceId(const QString& text, const QString& deviceId);
};

}  // namespace quillon
