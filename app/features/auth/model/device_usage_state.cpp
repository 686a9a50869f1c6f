#include "features/auth/model/device_usage_state.hpp"

#include "core/model/text_form.hpp"

namespace quillon {

bool DeviceUsageState::isAtLimit() const {
    if (!stats || !stats->deviceCount || *stats->deviceCount <= 0) return false;
    return stats->activeDevices.value_or(0) >= *stats->deviceCount;
}

QString DeviceUsageState::toString() const {
    return recordText("DeviceUsageState",
                      {{"stats", stats ? stats->toString() : QStringLiteral("null")},
                       {"isLoading", boolText(isLoading)},
                       {"error", textOrNull(error)},
                       {"lastUpdated", lastUpdated ? lastUpdated->toString(Qt::ISODateWithMs)
                                                   : QStringLiteral("null")},
                       {"cooldownRemaining", QString::number(cooldownRemaining.count())}});
}

}  // namespace quillon
