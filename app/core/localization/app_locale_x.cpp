/*
 * Gives the picker name and the font family of a locale from fixed choices; the overload for a
 * locale goes through its platform text, so both share one table.
 */
#include "core/localization/app_locale_x.hpp"

#include <utility>

namespace quillon {

QString AppLocaleX::localeName(AppLocale locale) { return localeName(locale.platformLocale()); }

QString AppLocaleX::localeName(QStringView platformLocale) {
    static const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"ar", u"العربية"},
        {u"en", u"English"},
        {u"es", u"Spanish"},
        {u"fa", u"فارسی"},
        {u"fr", u"Français"},
        {u"id", u"Indonesian"},
        {u"pt_BR", u"Portuguese (Brazil)"},
        {u"ru", u"Русский"},
        {u"tr", u"Türkçe"},
        {u"zh_CN", u"中文 (中国)"},
        {u"zh_TW", u"中文 (台湾)"},
    };
    // Compared exactly, so "pt" and "pt-BR" both give "Unknown"; a new locale needs a row under
    // its platform text.
    for (const auto& [tag, name] : names)
        if (platformLocale == QStringView(tag)) return QString::fromUtf16(name);
    return QStringLiteral("Unknown");
}

QString AppLocaleX::preferredFontFamily(AppLocale locale) {
    // The family name the shell's font loader registers the Latin typeface under.
    return locale == AppLocale::fa ? QStringLiteral("Shabnam") : QStringLiteral("Manrope");
}

}  // namespace quillon
