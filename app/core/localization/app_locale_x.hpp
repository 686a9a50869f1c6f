#pragma once

#include "core/localization/app_locale.hpp"

#include <QString>
#include <QStringView>

namespace quillon {

// How the screens show a locale.
struct AppLocaleX {
    // The name in the language picker: in the locale's own language, except
    // Spanish, Indonesian and Brazilian Portuguese, which are named in English.
    static QString localeName(AppLocale locale);
    // The same by platform locale text ("pt_BR"); "Unknown" for any other text.
    static QString localeName(QStringView platformLocale);
    // The font family the theme uses for the locale.
    static QString preferredFontFamily(AppLocale locale);
};

}  // namespace quillon
