#pragma once

#include "core/localization/locale_tables.hpp"
#include "core/localization/table_translations.hpp"

namespace quillon {

// The catalogue root of one further locale, over that locale's table. Built
// only after AppLocale::build has loaded the table; constructing it earlier
// throws CatalogueError.
template <AppLocale::Value V>
class LocaleTranslations : public TableTranslations {
public:
    LocaleTranslations() : TableTranslations(V, LocaleTables::instance().loaded(V)) {}
};

using TranslationsAr = LocaleTranslations<AppLocale::ar>;
using TranslationsEs = LocaleTranslations<AppLocale::es>;
using TranslationsFa = LocaleTranslations<AppLocale::fa>;
using TranslationsFr = LocaleTranslations<AppLocale::fr>;
using TranslationsId = LocaleTranslations<AppLocale::id>;
using TranslationsPtBr = LocaleTranslations<AppLocale::ptBr>;
using TranslationsRu = LocaleTranslations<AppLocale::ru>;
using TranslationsTr = LocaleTranslations<AppLocale::tr>;
using TranslationsZhCn = LocaleTranslations<AppLocale::zhCn>;
using TranslationsZhTw = LocaleTranslations<AppLocale::zhTw>;

}  // namespace quillon
