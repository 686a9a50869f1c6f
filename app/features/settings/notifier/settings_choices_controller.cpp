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

// A picker's reset runs while its dialog is open, but may still find the
// holder gone.
QCoro::Task<> changeThemeMode(Self self, AppThemeMode mode) {
    if (self) co_await self->container().get<ThemePreferences>().changeThemeMode(mode);
}

QCoro::Task<> changeLocale(Self self, AppLocale locale) {
    if (self) co_await self->container().get<LocalePreferences>().changeLocale(locale);
}

}  // namespace

// After every wait the holder may be gone, and the container with it:
// `self` is asked first, and holders are looked up again, never kept.
QCoro::Task<> SettingsChoicesController::pickThemeMode(QString title, std::shared_ptr<const Translations> texts) {
    const Self self(this);
    // Named first: this compiler mishandles temporaries of an awaited call.
    std::vector<AppThemeMode> options(kAppThemeModes.begin(), kAppThemeModes.end());
    std::function<QString(const AppThemeMode&)> label = [texts](const AppThemeMode& m) { return present(m, *texts); };
    std::function<QCoro::Task<>()> reset = [self] { return changeThemeMode(self, AppThemeMode::system); };
    auto picker = container().get<DialogNotifier>().showSettingPicker<AppThemeMode>(
        std::move(title), container().get<ThemePreferences>().state(), std::move(options), std::move(label),
        std::move(reset));
    const auto chosen = co_await std::move(picker);
    if (chosen) co_await changeThemeMode(self, *chosen);
}

QCoro::Task<> SettingsChoicesController::pickLocale(QString title) {
    const Self self(this);
    const AppLocale selected = container().get<LocalePreferences>().state();
    const auto& all = AppLocale::values();
    std::vector<AppLocale> options(all.begin(), all.end());
    std::function<QString(const AppLocale&)> label = [](const AppLocale& l) { return AppLocaleX::localeName(l); };
    std::function<QCoro::Task<>()> reset = [self] { return changeLocale(self, AppLocale::en); };
    auto picker = container().get<DialogNotifier>().showSettingPicker<AppLocale>(
        std::move(title), selected, std::move(options), std::move(label), std::move(reset));
    const auto chosen = co_await std::move(picker);
    // The same locale again is a change too: the picker's choice is passed on as it is.
    if (chosen) co_await changeLocale(self, *chosen);
}

QCoro::Task<> SettingsChoicesController::pickClosingAction() {
    const Self self(this);
    const ActionsAtClosing current = Preferences::actionAtClosing().get(container()).state();
    auto dialog = container().get<DialogNotifier>().showActionAtClosing(current);
    const auto chosen = co_await std::move(dialog);
    if (chosen && self) co_await Preferences::actionAtClosing().get(container()).update(*chosen);
}

QCoro::Task<> SettingsChoicesController::confirmAndSignOut() {
    const Self self(this);
    auto dialog = container().get<DialogNotifier>().showConfirmation();
    const bool confirmed = co_await std::move(dialog);
    if (confirmed && self) co_await container().get<AuthNotifier>().signOut();
}

}  // namespace quillon
