/*
 * Binds a switch to the analytics state. The shown position comes from AnalyticsController, and a
 * request to switch is turned into the opposite of the controller's current value. The resulting
 * operation is awaited in a small coroutine that turns a failed result into an exception.
 */
#include "features/settings/widget/enable_analytics_pref_tile.hpp"

#include "core/analytics/analytics_controller.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "gen/translations.hpp"

namespace quillon {

namespace {

// A failed switch is not this view's to handle: it goes to the hook for
// uncaught errors.
QCoro::Task<> raising(Fallible<void> switching) {
    const Result<void> result = co_await std::move(switching);
    // A Result can be dropped unnoticed, so the failure is rethrown as an exception to leave the
    // task.
    if (!result) throw FailureException(result.error());
}

}  // namespace

EnableAnalyticsPrefTile::EnableAnalyticsPrefTile(const HolderWatch& holders, QWidget* parent)
    : SwitchTile(QStringLiteral("enableAnalyticsPrefTile"), parent), m_watch(this, holders) {
    setIcon(QStringLiteral(":/assets/images/icons/analytics.svg"));
    setSmallSubtitle(true);
    // Which way it goes follows the setting, not the switch.
    connect(this, &SwitchTile::switchRequested, this, &EnableAnalyticsPrefTile::flip);
    followTexts(m_watch, [this](const Translations& t) {
        const auto& general = t.pages().settings().general();
        setTitle(general.enableAnalytics());
        setSubtitle(general.enableAnalyticsMsg());
    });
    m_watch.watch<AnalyticsController>([this](AnalyticsController& analytics) {
        // While the state holds no value the switch is left in its last position.
        if (analytics.state().hasValue()) setOn(analytics.state().value());
    });
}

void EnableAnalyticsPrefTile::flip() {
    m_watch.act<AnalyticsController>([this](AnalyticsController& analytics) {
        const auto& state = analytics.state();
        // Without a known value there is no opposite to switch to, so the request is dropped. With
        // a known true, the next line disables analytics; with false, it enables them.
        if (!state.hasValue()) return;
        runFor(this, raising(state.value() ? analytics.disableAnalytics() : analytics.enableAnalytics()));
    });
}

}  // namespace quillon
