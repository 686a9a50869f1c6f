/*
 * Runs the dialogs behind four settings actions. Each method opens its dialog through the dialog
 * notifier, waits for the answer and, if there is one to act on, hands it to the preference that
 * keeps it or to the sign-out. The two pickers also pass along a reset, which writes a fixed value
 * through a free function guarded by a weak pointer instead of going through the answer.
 */
#include "features/settings/notifier/settings_choices_controller.hpp"

#include "core/localization/app_locale_x.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/theme/theme_preferences.hpp"
#include "features/auth/notifier/auth_notifier.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "gen/translations.hpp"

#include <QPointer>

namespace quillon {

namespace {

using Self = QPointer<SettingsChoicesController>;

// A picker's reset is called by its dialog, which may outlive this holder.
QCoro::Task<> changeThemeMode(ReadAtStart<SettingsChoicesController> start, AppThemeMode mode) {
    // The weak pointer is null once the controller is destroyed, and the reset then ends without
    // writing.
    if (auto* self = std::move(start).take())
        co_await self->container().get<ThemePreferences>().changeThemeMode(mode);
}

QCoro::Task<> changeLocale(ReadAtStart<SettingsChoicesController> start, AppLocale locale) {
    if (auto* self = std::move(start).take())
        co_await self->container().get<LocalePreferences>().changeLocale(locale);
}

}  // namespace

Flow<> SettingsChoicesController::pickThemeMode(QString title,
                                                std::shared_ptr<const Translations> texts) {
    std::vector<AppThemeMode> options(kAppThemeModes.begin(), kAppThemeModes.end());
    // Captures the shared pointer by value, so the texts live as long as the picker keeps the
    // label.
    std::function<QString(const AppThemeMode&)> label = [texts](const AppThemeMode& m) { return present(m, *texts); };
    // Not a coroutine itself: it only hands the weak pointer on as an argument, so the task does
    // not depend on this lambda's captures staying alive.
    std::function<QCoro::Task<>()> reset = [self = Self(this)] {
        return changeThemeMode(self, AppThemeMode::system);
    };
    auto picker = container().get<DialogNotifier>().showSettingPicker<AppThemeMode>(
        std::move(title), container().get<ThemePreferences>().state(), std::move(options), std::move(label),
        std::move(reset));
    const auto chosen = co_await std::move(picker);
    // An empty answer leaves the mode as it was.
    if (chosen) co_await container().get<ThemePreferences>().changeThemeMode(*chosen);
}

Flow<> SettingsChoicesController::pickLocale(QString title) {
    const AppLocale selected = container().get<LocalePreferences>().state();
    const auto& all = AppLocale::values();
    std::vector<AppLocale> options(all.begin(), all.end());
    std::function<QString(const AppLocale&)> label = [](const AppLocale& l) { return AppLocaleX::localeName(l); };
    std::function<QCoro::Task<>()> reset = [self = Self(this)] {
        return changeLocale(self, AppLocale::en);
    };
    auto picker = container().get<DialogNotifier>().showSettingPicker<AppLocale>(
        std::move(title), selected, std::move(options), std::move(label), std::move(reset));
    const auto chosen = co_await std::move(picker);
    // The same locale again is a change too: the picker's choice is passed on as it is.
    if (chosen) co_await container().get<LocalePreferences>().changeLocale(*chosen);
}

Flow<> SettingsChoicesController::pickClosingAction() {
    const ActionsAtClosing current = Preferences::actionAtClosing().get(container()).state();
    auto dialog = container().get<DialogNotifier>().showActionAtClosing(current);
    const auto chosen = co_await std::move(dialog);
    // The preference's holder is fetched again after the wait instead of keeping a reference
    // across it.
    if (chosen) co_await Preferences::actionAtClosing().get(container()).update(*chosen);
}

Flow<> SettingsChoicesController::confirmAndSignOut() {
    auto dialog = container().get<DialogNotifier>().showConfirmation();
    const bool confirmed = co_await std::move(dialog);
    // The answer is a plain bool, and false ends here with the session untouched.
    if (confirmed) co_await container().get<AuthNotifier>().signOut();
}

}  // namespace quillon
