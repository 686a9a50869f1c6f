/*
 * Runs the completion of the intro as a coroutine whose progress is the notifier's state. start
 * sets the state and launches complete, which first settles analytics, then stores the preference.
 * Failing to disable analytics is logged and passed over; failing to store the preference ends the
 * run and clears the state.
 */
#include "features/intro/notifier/intro_completion_notifier.hpp"

#include "core/analytics/analytics_controller.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/logger/logger.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/preferences/general_preferences.hpp"
#include "gen/translations.hpp"

namespace quillon {

namespace {

// The lines belong to the screen whose button started the completion.
constexpr NamedLogger log{u"IntroPage"};

}  // namespace

void IntroCompletionNotifier::created() { container().setAutoDispose(*this); }

void IntroCompletionNotifier::start() {
    if (starting()) return;
    // Set before complete is called, so a further start is dropped and watchers see the run from
    // its beginning.
    setState(true);
    complete();
}

// Holders are looked up again after each wait, never kept.
Flow<> IntroCompletionNotifier::complete() {
    const auto& allowed = container().get<AnalyticsController>().state();
    // A state without a value is treated like a refusal. The reference is not used after the first
    // wait.
    if (!(allowed.hasValue() && allowed.value())) {
        log().info(QStringLiteral("disabling analytics per user request"));
        std::optional<std::pair<Failure, QString>> failed;
        try {
            const auto result = co_await container().get<AnalyticsController>().disableAnalytics();
            if (!result) failed.emplace(result.error(), container().get<AnalyticsController>().lastFailureTrace());
        } catch (...) {
            failed = currentFailure();
        }
        if (failed) log().error(QStringLiteral("could not disable analytics"), failed->first, failed->second);
    }
    bool completed = false;
    try {
        co_await Preferences::introCompleted().get(container()).update(true);
        // Read back after the update; if either step throws, completed stays false.
        completed = Preferences::introCompleted().get(container()).state();
    } catch (...) {
    }
    if (completed) co_return;
    // Cleared before the texts are looked at, so Start returns even when no toast can be shown.
    setState(false);
    const auto& texts = container().get<TranslationsNotifier>().state();
    if (texts.hasValue() && texts.value())
        container().get<InAppNotificationController>().showErrorToast(texts.value()->errors().unexpected());
}

}  // namespace quillon
