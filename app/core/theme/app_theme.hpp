#pragma once

#include "core/theme/connection_button_theme.hpp"
#include "core/theme/app_theme_mode.hpp"

#include <QColor>
#include <QString>

#include <optional>

namespace quillon {

enum class ThemeBrightness { light, dark };

// The colour roles of one brightness.
struct ColorScheme {
    ThemeBrightness brightness = ThemeBrightness::light;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant, surfaceContainer;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface;
    QColor scrim;

    // The roles a seed colour gives: tones of its hue, and neutral tones.
    static ColorScheme fromSeed(QColor seed, ThemeBrightness brightness);

    bool operator==(const ColorScheme&) const = default;
};

// Everything the application draws with in one brightness.
struct ThemeData {
    ColorScheme scheme;
    QColor pageBackground;
    QString fontFamily;
    // The connect button's two colours, the same in both brightnesses.
    ConnectionButtonTheme connectionButton;

    ThemeBrightness brightness() const { return scheme.brightness; }
    bool isDark() const { return brightness() == ThemeBrightness::dark; }
    // Placeholders and hints: black or white at 60 %, by brightness.
    QColor hint() const { return isDark() ? QColor(255, 255, 255, 0x99) : QColor(0, 0, 0, 0x99); }
    // Confirmations, for which the scheme has no role: a green and the ink
    // on it, light on dark pages as the error role is.
    QColor success() const { return isDark() ? QColor(0x8BD88E) : QColor(0x2E7D32); }
    QColor onSuccess() const { return isDark() ? QColor(0x00390A) : QColor(Qt::white); }
    // The world map behind the home page: white at 15 % in place of its
    // colours in the dark, an opaque grey over them in the light.
    QColor worldMapTint() const { return isDark() ? QColor(255, 255, 255, 38) : QColor(0x9E9E9E); }
    bool operator==(const ThemeData&) const = default;
};

// The light and the dark theme of the application for a mode and a font
// family. Made anew whenever the mode or the language changes.
struct AppTheme {
    AppThemeMode mode = AppThemeMode::system;
    QString fontFamily;

    static constexpr QRgb kLightSeed = 0x3B7DDD;
    static constexpr QRgb kDarkSeed = 0x1F4FA8;
    static constexpr QRgb kLightPage = 0xF8F4EC;
    static constexpr QRgb kDarkPage = 0x0E1116;
    static constexpr QRgb kBlackPage = 0x000000;
    static constexpr QRgb kDarkSurface = 0x1B1F27;

    // `system`: the scheme the platform derives from its accent colour, when
    // it offers one; only the roles this theme does not fix follow it.
    ThemeData lightTheme(std::optional<ColorScheme> system = std::nullopt) const;
    ThemeData darkTheme(std::optional<ColorScheme> system = std::nullopt) const;

    // The brightness the mode uses; `systemIsDark` answers for `system`.
    static ThemeBrightness brightnessOf(AppThemeMode mode, bool systemIsDark);
    // The theme to show now.
    ThemeData current(bool systemIsDark) const;
};

}  // namespace quillon
