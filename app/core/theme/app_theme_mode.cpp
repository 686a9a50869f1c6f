/*
 * Turns a theme mode into its stored name, its debug text and its translated label, and a stored
 * name back into a mode. The reverse lookup runs the forward one over the list of modes, so the
 * two directions cannot disagree.
 */
#include "core/theme/app_theme_mode.hpp"

#include "gen/translations.hpp"

namespace quillon {

QString nameOf(AppThemeMode mode) {
    switch (mode) {
        case AppThemeMode::system:
            return QStringLiteral("system");
        case AppThemeMode::light:
            return QStringLiteral("light");
        case AppThemeMode::dark:
            return QStringLiteral("dark");
        case AppThemeMode::black:
            return QStringLiteral("black");
    }
    // Reached only by a value outside the four enumerators, which gets an empty name.
    return {};
}

std::optional<AppThemeMode> appThemeModeFromName(const QString& name) {
    // The match is exact and case-sensitive: "dark" gives dark, while "Dark" matches no mode and
    // gives nullopt.
    for (auto mode : kAppThemeModes)
        if (nameOf(mode) == name) return mode;
    return std::nullopt;
}

QString toString(AppThemeMode mode) { return QStringLiteral("AppThemeMode.") + nameOf(mode); }

QString present(AppThemeMode mode, const Translations& t) {
    const auto& modes = t.pages().settings().general().themeModes();
    switch (mode) {
        case AppThemeMode::system:
            return modes.system();
        case AppThemeMode::light:
            return modes.light();
        case AppThemeMode::dark:
            return modes.dark();
        case AppThemeMode::black:
            return modes.black();
    }
    return {};
}

}  // namespace quillon
