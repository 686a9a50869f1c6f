/*
 * Shows the language entry and starts the locale picker on a click. The title follows the texts
 * and the subtitle follows the locale, each through its own callback, because neither needs the
 * other's value.
 */
#include "features/settings/widget/locale_pref_tile.hpp"

#include "core/localization/app_locale_x.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/settings/notifier/settings_choices_controller.hpp"
#include "gen/translations.hpp"

namespace quillon {

LocalePrefTile::LocalePrefTile(const HolderWatch& holders, QWidget* parent)
    : PrefTile(QStringLiteral("localePrefTile"), parent), m_watch(this, holders) {
    setIcon(QStringLiteral(":/assets/images/icons/translate.svg"));
    connect(this, &QAbstractButton::clicked, this, &LocalePrefTile::pick);
    followTexts(m_watch, [this](const Translations& t) { setTitle(t.pages().settings().general().locale()); });
    m_watch.watch<LocalePreferences>(
        [this](LocalePreferences& locale) { setSubtitle(AppLocaleX::localeName(locale.state())); });
}

void LocalePrefTile::pick() {
    // The picker gets the title the tile shows at the moment of the click, so its heading is in
    // the same language.
    m_watch.act<SettingsChoicesController>(
        [this](SettingsChoicesController& choices) { runFor(this, choices.pickLocale(title())); });
}

}  // namespace quillon
