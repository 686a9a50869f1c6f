/*
 * Builds the colours the application draws with, deriving a full set of roles from one seed colour
 * and then pinning a few of them to fixed values. `current` turns the mode and the system's
 * darkness into a brightness and calls `lightTheme` or `darkTheme`. Each of these starts from the
 * caller's scheme or a seeded one, passes it through `withFixedRoles` and adds the page colour and
 * font. Nothing is cached or shared: every call computes a new value from its arguments, `mode`
 * and `fontFamily`.
 */
#include "core/theme/app_theme.hpp"

#include <algorithm>
#include <cmath>

namespace quillon {

namespace {

// A tone (0 black .. 100 white) of a hue at a given saturation.
QColor tone(const QColor& seed, double saturation, int t) {
    // Qt reports a hue of -1 for greys, which have none; clamping to 0 keeps the arithmetic on it
    // valid.
    const double hue = std::max(0.0, double(seed.hslHueF()));
    // The tone is used as HSL lightness, so 40 gives 0.4, and 100 gives white at any saturation.
    return QColor::fromHslF(hue, saturation, t / 100.0);
}

}  // namespace

ColorScheme ColorScheme::fromSeed(QColor seed, ThemeBrightness brightness) {
    const double s = seed.hslSaturationF();
    // A sixth of the circle is 60 degrees. `fmod` wraps the sum into range: a hue of 0.9 gives
    // about 1.067, then 0.067. The lightness of 0.5 has no effect on the result, as `tone` takes
    // only the hue from this colour.
    const QColor tertiarySeed = QColor::fromHslF(std::fmod(std::max(0.0, double(seed.hslHueF())) + 1.0 / 6.0, 1.0), s, 0.5);
    const auto primary = [&](int t) { return tone(seed, s, t); };
    const auto secondary = [&](int t) { return tone(seed, s / 3, t); };
    const auto tertiary = [&](int t) { return tone(tertiarySeed, s / 2, t); };
    const auto neutral = [&](int t) { return tone(seed, 0.06, t); };
    const auto neutralVariant = [&](int t) { return tone(seed, 0.12, t); };
    // The error hue is constant, so errors stay red whatever the seed.
    const auto errorTone = [](int t) { return tone(QColor(0xBA1A1A), 0.75, t); };

    ColorScheme c;
    c.brightness = brightness;
    c.scrim = QColor(0, 0, 0);
    if (brightness == ThemeBrightness::light) {
        c.primary = primary(40), c.onPrimary = primary(100);
        c.primaryContainer = primary(90), c.onPrimaryContainer = primary(10);
        c.secondary = secondary(40), c.onSecondary = secondary(100);
        c.secondaryContainer = secondary(90), c.onSecondaryContainer = secondary(10);
        c.tertiary = tertiary(40), c.onTertiary = tertiary(100);
        c.error = errorTone(40), c.onError = errorTone(100);
        c.errorContainer = errorTone(90), c.onErrorContainer = errorTone(10);
        c.surface = neutral(98), c.onSurface = neutral(10);
        c.surfaceVariant = neutralVariant(90), c.onSurfaceVariant = neutralVariant(30);
        c.surfaceContainer = neutral(94);
        c.outline = neutralVariant(50), c.outlineVariant = neutralVariant(80);
        c.inverseSurface = neutral(20), c.onInverseSurface = neutral(95);
    } else {
        c.primary = primary(80), c.onPrimary = primary(20);
        c.primaryContainer = primary(30), c.onPrimaryContainer = primary(90);
        c.secondary = secondary(80), c.onSecondary = secondary(20);
        c.secondaryContainer = secondary(30), c.onSecondaryContainer = secondary(90);
        c.tertiary = tertiary(80), c.onTertiary = tertiary(20);
        c.error = errorTone(80), c.onError = errorTone(20);
        c.errorContainer = errorTone(30), c.onErrorContainer = errorTone(90);
        c.surface = neutral(6), c.onSurface = neutral(90);
        c.surfaceVariant = neutralVariant(30), c.onSurfaceVariant = neutralVariant(80);
        c.surfaceContainer = neutral(12);
        c.outline = neutralVariant(60), c.outlineVariant = neutralVariant(30);
        c.inverseSurface = neutral(90), c.onInverseSurface = neutral(20);
    }
    return c;
}

namespace {

// The roles this theme fixes in either brightness, whatever the base scheme.
ColorScheme withFixedRoles(ColorScheme scheme, ThemeBrightness brightness, QRgb secondary, QRgb surface) {
    // `ThemeData` picks its hint, success and map colours by this field, so it must match the
    // theme being built even if the base scheme carries another brightness. Roles not assigned
    // here, such as `onSurface` and the containers, keep the base's values.
    scheme.brightness = brightness;
    scheme.primary = QColor(0x3B7DDD);
    scheme.onPrimary = QColor(Qt::white);
    scheme.secondary = QColor(secondary);
    scheme.tertiary = QColor(0xFF7A45);
    scheme.onTertiary = QColor(Qt::white);
    scheme.surface = QColor(surface);
    return scheme;
}

}  // namespace

ThemeData AppTheme::lightTheme(std::optional<ColorScheme> system) const {
    const auto b = ThemeBrightness::light;
    const ColorScheme scheme =
        withFixedRoles(system ? *system : ColorScheme::fromSeed(QColor(kLightSeed), b), b, 0x1F4FA8, kLightPage);
    return ThemeData{scheme, QColor(kLightPage), fontFamily, ConnectionButtonTheme{}};
}

ThemeData AppTheme::darkTheme(std::optional<ColorScheme> system) const {
    const auto b = ThemeBrightness::dark;
    const ColorScheme scheme =
        withFixedRoles(system ? *system : ColorScheme::fromSeed(QColor(kDarkSeed), b), b, 0xFFB089, kDarkSurface);
    // Black mode changes only the page; surfaces keep the dark colour and so stand out from it.
    const QColor page(mode == AppThemeMode::black ? kBlackPage : kDarkPage);
    return ThemeData{scheme, page, fontFamily, ConnectionButtonTheme{}};
}

ThemeBrightness AppTheme::brightnessOf(AppThemeMode mode, bool systemIsDark) {
    switch (mode) {
        case AppThemeMode::system:
            return systemIsDark ? ThemeBrightness::dark : ThemeBrightness::light;
        case AppThemeMode::light:
            return ThemeBrightness::light;
        case AppThemeMode::dark:
        case AppThemeMode::black:
            return ThemeBrightness::dark;
    }
    // Reached only by a value that matches no case.
    return ThemeBrightness::light;
}

ThemeData AppTheme::current(bool systemIsDark) const {
    // No platform scheme is passed here, so both branches start from the built-in seeds.
    return brightnessOf(mode, systemIsDark) == ThemeBrightness::dark ? darkTheme() : lightTheme();
}

}  // namespace quillon
