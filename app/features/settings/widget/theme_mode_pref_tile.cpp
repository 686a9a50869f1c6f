/*
 * Shows the chosen theme mode and starts its picker on a click. The icon depends on the mode alone
 * and has its own watch, while the title and the mode's label also depend on the language and are
 * written in retranslate(). The picker is given the title and texts current at the click.
 */
#include "features/settings/widget/theme_mode_pref_tile.hpp"

#include "core/theme/theme_preferences.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/settings/notifier/settings_choices_controller.hpp"
#include "gen/translations.hpp"

namespace quillon {

ThemeModePrefTile::ThemeModePrefTile(const HolderWatch& holders, QWidget* parent)
    : PrefTile(QStringLiteral("themeModePrefTile"), parent), m_watch(this, holders) {
    connect(this, &QAbstractButton::clicked, this, &ThemeModePrefTile::pick);
    // The watch comes first because the reference it returns is passed to followTexts(), which
    // ties the translated label to the theme as well as to the language.
    auto& theme = m_watch.watch<ThemePreferences>([this](ThemePreferences& t) { setIcon(iconOf(t.state())); });
    followTexts(m_watch, [this](const Translations& t) { retranslate(t); }, theme);
}

QString ThemeModePrefTile::iconOf(AppThemeMode mode) {
    switch (mode) {
        case AppThemeMode::system:
            return QStringLiteral(":/assets/images/icons/auto_mode.svg");
        case AppThemeMode::light:
            return QStringLiteral(":/assets/images/icons/light_mode.svg");
        case AppThemeMode::dark:
            return QStringLiteral(":/assets/images/icons/dark_mode.svg");
        case AppThemeMode::black:
            return QStringLiteral(":/assets/images/icons/contrast.svg");
    }
    // Reached only by a value outside the enumerators; an empty path then stands for no icon.
    return {};
}

void ThemeModePrefTile::retranslate(const Translations& t) {
    m_watch.act<ThemePreferences>([&](ThemePreferences& theme) {
        setTitle(t.pages().settings().general().themeMode());
        setSubtitle(present(theme.state(), t));
    });
}

void ThemeModePrefTile::pick() {
    // The picker names its rows in the language of the moment it opens.
    auto texts = currentTexts(m_watch);
    // No texts means no names for the rows, so the picker is not opened.
    if (!texts) return;
    m_watch.act<SettingsChoicesController>([&](SettingsChoicesController& choices) {
        // The texts are moved out of the enclosing method's variable, so this callback may run
        // only once.
        runFor(this, choices.pickThemeMode(title(), std::move(texts)));
    });
}

}  // namespace quillon
