/*
 * Ties each locale value to its codes and to the maker of its texts. The value itself is the index
 * of its row in a fixed table, and the name and code accessors read that row. Building goes
 * another way: the locale's text table is read first, then the root is made, and a catalogue error
 * on either step becomes a failed result.
 */
#include "core/localization/app_locale.hpp"

#include "core/localization/locale_tables.hpp"
#include "core/localization/locale_translations.hpp"
#include "gen/translations.hpp"

namespace quillon {

namespace {

struct LocaleInfo {
    const char16_t* name;
    const char16_t* language;
    const char16_t* country;  // null when the locale has none
};

// The rows stand in the order of AppLocale::Value, since info() indexes by it: ptBr is 6 and finds
// the seventh row. A new value needs its row at the same place, and an entry in values() and
// makeRoot().
constexpr std::array<LocaleInfo, 11> kLocales{{
    {u"en", u"en", nullptr},
    {u"ar", u"ar", nullptr},
    {u"es", u"es", nullptr},
    {u"fa", u"fa", nullptr},
    {u"fr", u"fr", nullptr},
    {u"id", u"id", nullptr},
    {u"ptBr", u"pt", u"BR"},
    {u"ru", u"ru", nullptr},
    {u"tr", u"tr", nullptr},
    {u"zhCn", u"zh", u"CN"},
    {u"zhTw", u"zh", u"TW"},
}};

const LocaleInfo& info(AppLocale::Value v) { return kLocales[static_cast<size_t>(v)]; }

std::shared_ptr<const Translations> makeRoot(AppLocale::Value v) {
    switch (v) {
        case AppLocale::en: return std::make_shared<const Translations>();
        case AppLocale::ar: return makeTranslationsAr();
        case AppLocale::es: return makeTranslationsEs();
        case AppLocale::fa: return makeTranslationsFa();
        case AppLocale::fr: return makeTranslationsFr();
        case AppLocale::id: return makeTranslationsId();
        case AppLocale::ptBr: return makeTranslationsPtBr();
        case AppLocale::ru: return makeTranslationsRu();
        case AppLocale::tr: return makeTranslationsTr();
        case AppLocale::zhCn: return makeTranslationsZhCn();
        case AppLocale::zhTw: return makeTranslationsZhTw();
    }
    // Reached only by a value outside the enum, since each case above returns.
    throw CatalogueError("no such locale");
}

}  // namespace

const std::array<AppLocale, 11>& AppLocale::values() {
    static const std::array<AppLocale, 11> all{en, ar, es, fa, fr, id, ptBr, ru, tr, zhCn, zhTw};
    return all;
}

// The match is exact: "ptBr" is found, "ptbr" and "pt_BR" are not.
std::optional<AppLocale> AppLocale::byName(QStringView name) {
    for (const auto locale : values())
        if (name == QStringView(info(locale.m_value).name)) return locale;
    return std::nullopt;
}

QString AppLocale::name() const { return QString::fromUtf16(info(m_value).name); }

QString AppLocale::languageCode() const { return QString::fromUtf16(info(m_value).language); }

std::optional<QString> AppLocale::countryCode() const {
    const auto* country = info(m_value).country;
    if (!country) return std::nullopt;
    return QString::fromUtf16(country);
}

QString AppLocale::platformLocale() const {
    const auto country = countryCode();
    return country ? languageCode() + u'_' + *country : languageCode();
}

QString AppLocale::toString() const { return QStringLiteral("AppLocale.") + name(); }

Fallible<std::shared_ptr<const Translations>> AppLocale::build() const {
    if (m_value == en) co_return std::make_shared<const Translations>();
    // Both steps stand inside the try because either may throw a CatalogueError; exceptions of
    // other types are not turned into a failed result here.
    try {
        LocaleTables::instance().table(*this);  // read on the locale's first build only
        co_return makeRoot(m_value);
    } catch (const CatalogueError& e) {
        co_return fail(PlainError{QStringLiteral("could not load the texts of %1: %2")
                                      .arg(toString(), QString::fromStdString(e.what()))});
    }
}

}  // namespace quillon
