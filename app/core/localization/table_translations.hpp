#pragma once

#include "gen/translations.hpp"

namespace quillon {

// The catalogue root of a locale whose texts come from a loaded table: each
// key the table holds replaces the English text, the rest stay English.
class TableTranslations : public Translations {
public:
    TableTranslations(AppLocale locale, std::shared_ptr<const CatalogueTable> table)
        : Translations(locale, std::move(table)) {}
};

}  // namespace quillon
