#pragma once

#include "core/state/holder.hpp"
#include "core/theme/app_theme_mode.hpp"

#include <QCoroTask>

namespace quillon {

// The theme mode stored under "theme_mode"; system when nothing is stored.
// Rebuilt when the settings store changes; changed by the theme picker.
class ThemePreferences : public Notifier<AppThemeMode> {
public:
    static constexpr auto kKey = "theme_mode";

    explicit ThemePreferences(Container& c);

    // Makes `mode` the theme at once, then stores its name; the outcome of
    // the write is not waited on by anyone: a failed write keeps the new mode
    // until the next start.
    Flow<> changeThemeMode(AppThemeMode mode);

    QString describeState() const override { return toString(state()); }

protected:
    void rebuild() override;

private:
    static AppThemeMode readChoice(Container& c);
};

}  // namespace quillon
