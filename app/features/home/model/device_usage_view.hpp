#pragma once

#include "features/auth/model/device_usage_state.hpp"

#include <QString>

#include <optional>

namespace quillon {

// What the device usage card shows for one device usage state.
struct DeviceUsageView {
    // How the status line is drawn.
    enum class Look { error, accent, muted };
    struct StatusLine {
        QString text;
        Look look;
        bool operator==(const StatusLine&) const = default;
    };

    QString activeText;  // "—" without data
    QString limitText;
    bool atLimit = false;
    bool canRefresh = false;
    bool loading = false;
    int secondsLeft = 0;  // whole seconds of cool-down, 0..10
    std::optional<StatusLine> status;  // none: the line takes no space

    static DeviceUsageView of(const DeviceUsageState& state);
    bool operator==(const DeviceUsageView&) const = default;
};

}  // namespace quillon
