/*
 * Decides whether the device limit is reached and gives the state a text form for display.
 */
#include "features/auth/model/device_usage_state.hpp"

#include "core/model/field_text.hpp"

namespace quillon {

bool DeviceUsageState::isAtLimit() const {
    // Without stats, or with a missing, zero or negative limit, there is nothing to reach.
    if (!stats || !stats->deviceCount || *stats->deviceCount <= 0) return false;
    // A missing count of active devices is taken as 0. With a limit of 3, three active devices are
    // at the limit and two are not.
    return stats->activeDevices.value_or(0) >= *stats->deviceCount;
}

QString DeviceUsageState::toString() const {
    return recordText("DeviceUsageState",
                      {{"stats", fieldText(stats)},
                       {"isLoading", fieldText(isLoading)},
                       {"error", fieldText(error)},
                       {"lastUpdated", fieldText(lastUpdated)},
                       {"cooldownRemaining", fieldText(qint64(cooldownRemaining.count()))}});
}

}  // namespace quillon
