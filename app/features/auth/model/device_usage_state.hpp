#pragma once

#include "features/auth/model/auth_api_models.hpp"

#include "core/model/date_time.hpp"

#include <chrono>
#include <optional>

namespace quillon {

// The subscription's devices as the home screen shows them.
struct DeviceUsageState {
    std::optional<VpnStatsResponse> stats;
    bool isLoading = false;
    std::optional<QString> error;
    std::optional<DateTime> lastUpdated;  // local time
    std::chrono::seconds cooldownRemaining{0};

    bool canRefresh() const { return !isLoading && cooldownRemaining <= std::chrono::seconds(0); }
    // The online devices reached a positive device limit.
    bool isAtLimit() const;

    // Shows no token.
    QString toString() const;
    bool operator==(const DeviceUsageState&) const = default;
};

}  // namespace quillon
