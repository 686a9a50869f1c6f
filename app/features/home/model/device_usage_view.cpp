/*
 * Turns a device usage state into the texts, flags and optional status line of a card. The counts
 * and flags are filled first; the limit flag and the clamped seconds then decide the line, in the
 * order error, limit, cool-down, last update.
 */
#include "features/home/model/device_usage_view.hpp"

#include "features/home/widget/home_texts.hpp"

#include <algorithm>

namespace quillon {

namespace {

std::optional<DeviceUsageView::StatusLine> statusLine(const DeviceUsageState& state,
                                                      bool atLimit, int secondsLeft) {
    using Look = DeviceUsageView::Look;
    const QString wait =
        home_texts::refreshIn + QString::number(secondsLeft) + home_texts::seconds;
    if (state.error) return DeviceUsageView::StatusLine{*state.error, Look::error};
    if (atLimit && secondsLeft > 0)
        return DeviceUsageView::StatusLine{home_texts::atLimit + QLatin1Char(' ') + wait,
                                           Look::accent};
    if (atLimit) return DeviceUsageView::StatusLine{home_texts::atLimit, Look::accent};
    // Nothing to count down and no update so far: no line at all.
    if (secondsLeft < 1 && !state.lastUpdated) return std::nullopt;
    if (secondsLeft < 1) return DeviceUsageView::StatusLine{home_texts::updated, Look::muted};
    return DeviceUsageView::StatusLine{wait, Look::muted};
}

}  // namespace

DeviceUsageView DeviceUsageView::of(const DeviceUsageState& state) {
    DeviceUsageView view;
    const auto& stats = state.stats;
    // One known count is enough to show both: 2 active devices without a device count read "2" and
    // "0".
    const bool noData = !stats || (!stats->activeDevices && !stats->deviceCount);
    view.activeText =
        noData ? home_texts::noValue : QString::number(stats->activeDevices.value_or(0));
    view.limitText = noData ? home_texts::noValue : QString::number(stats->deviceCount.value_or(0));
    view.atLimit = state.isAtLimit();
    view.canRefresh = state.canRefresh();
    view.loading = state.isLoading;
    // The cast drops fractions, so 2.9 s shows as 2 and 0.9 s as 0, which already ends the
    // countdown text; 12 s is capped at 10 and a negative rest becomes 0.
    view.secondsLeft = static_cast<int>(std::clamp<std::chrono::seconds::rep>(
        std::chrono::duration_cast<std::chrono::seconds>(state.cooldownRemaining).count(), 0, 10));
    view.status = statusLine(state, view.atLimit, view.secondsLeft);
    return view;
}

}  // namespace quillon
