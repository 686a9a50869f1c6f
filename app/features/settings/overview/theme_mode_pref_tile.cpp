/*
 * Shows the chosen theme mode as an icon and a translated label, and starts the mode picker on a
 * tap. Changes of the language and of the theme preference both lead to one redraw. The
 * constructor sets no icon, since the icon depends on the mode.
 */
#include "features/settings/overview/theme_mode_pref_tile.hpp"

#include "core/theme/theme_preferences.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/settings/notifier/settings_choices_controller.hpp"
#include "gen/translations.hpp"

namespace quillon {

ThemeModePrefTile::ThemeModePrefTile(Container& container, QWidget* parent)
    : PrefTile(QStringLiteral("themeModePrefTile"), parent), m_watch(this, container) {
    connect(this, &PrefTile::tapped, this, &ThemeModePrefTile::pick);
    followTexts(m_watch, [this](const Translations&) { redraw(); });
    m_watch.watch<ThemePreferences>([this](ThemePreferences&) { redraw(); });
}

// The switch has no default, which lets the compiler warn when a new mode lacks an icon. The empty
// path after it covers a value outside the four enumerators.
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
    return {};
}

void ThemeModePrefTile::redraw() {
    Container* c = m_watch.container();
    if (!c) return;
    const AppThemeMode mode = c->get<ThemePreferences>().state();
    setIcon(iconOf(mode));
    withTexts(m_watch, [this, mode](const Translations& t) {
        setTitle(t.pages().settings().general().themeMode());
        setSubtitle(present(mode, t));
    });
}

void ThemeModePrefTile::pick() {
    Container* c = m_watch.container();
    if (!c) return;
    // The picker needs the current texts to open; while there are none, the tap does nothing. The
    // texts are moved because they are not used here afterwards.
    if (auto texts = currentTexts(m_watch)) runFor(this, c->get<SettingsChoicesController>().pickThemeMode(title(), std::move(texts)));
}

}  // namespace quillon
