#pragma once

#include "core/localization/app_locale.hpp"
#include "core/localization/app_locale_utils.hpp"
#include "core/state/holder.hpp"

#include <QCoroTask>

namespace quillon {

// The chosen locale: the one stored under "locale", else the device's.
// Rebuilt when the settings store changes; changed by the language picker.
class LocalePreferences : public Notifier<AppLocale> {
public:
    static constexpr auto kKey = "locale";

    explicit LocalePreferences(Container& c, AppLocaleUtils utils = AppLocaleUtils::instance());

    // Makes `locale` the choice at once, then stores its name. A failed write
    // keeps the new choice until the next start.
    Flow<> changeLocale(AppLocale locale);

    QString describeState() const override { return state().toString(); }

protected:
    void rebuild() override;

private:
    static AppLocale readChoice(Container& c, const AppLocaleUtils& utils);

    AppLocaleUtils m_utils;
};

}  // namespace quillon
