#pragma once

#include "network_extension/tunnel_entry.hpp"

#include <vector>

namespace quillon::platform {

// A status-change notification. `connection` is null when the sender was not
// a VPN connection.
struct StatusChange {
    std::shared_ptr<TunnelConnection> connection;
    VpnStatus status = VpnStatus::invalid;
};

// Ends its observation when destroyed.
class StatusObservation {
public:
    virtual ~StatusObservation() = default;
};

// The system VPN framework: this application's saved tunnel entries and the
// status notifications of their connections. Completions and notifications
// arrive on framework threads, never the caller's.
class NetworkExtension {
public:
    using EntriesCompletion = std::function<void(std::vector<std::shared_ptr<TunnelEntry>> entries,
                                                 std::optional<TunnelError> error)>;

    virtual ~NetworkExtension() = default;

    virtual void loadAllFromPreferences(EntriesCompletion done) = 0;
    // A new entry, not saved yet.
    virtual std::shared_ptr<TunnelEntry> makeEntry() = 0;
    virtual std::unique_ptr<StatusObservation> observeStatusChanges(
        std::function<void(const StatusChange&)> onChange) = 0;
};

}  // namespace quillon::platform
