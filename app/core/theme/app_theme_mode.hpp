#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quillon {

class Translations;

// The theme the user picked: follow the system, light, dark, or black (dark
// with a black page).
enum class AppThemeMode { system, light, dark, black };

inline constexpr std::array kAppThemeModes{AppThemeMode::system, AppThemeMode::light,
                                           AppThemeMode::dark, AppThemeMode::black};

// The stored name: "system", "light", "dark" or "black".
QString nameOf(AppThemeMode mode);
std::optional<AppThemeMode> appThemeModeFromName(const QString& name);
// "AppThemeMode." and the name.
QString toString(AppThemeMode mode);
// The label the picker shows.
QString present(AppThemeMode mode, const Translations& t);

}  // namespace quillon
