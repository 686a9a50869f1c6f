#pragma once

#include <memory>

// The catalogue roots of the ten further locales, one generated unit each.
// Only their makers are declared here: the roots' classes fill ten large
// headers, which a unit that only builds a root need not parse. A root is
// built only after AppLocale::build has loaded its table; building it earlier
// throws CatalogueError.
namespace quillon {

class Translations;

std::shared_ptr<const Translations> makeTranslationsAr();
std::shared_ptr<const Translations> makeTranslationsEs();
std::shared_ptr<const Translations> makeTranslationsFa();
std::shared_ptr<const Translations> makeTranslationsFr();
std::shared_ptr<const Translations> makeTranslationsId();
std::shared_ptr<const Translations> makeTranslationsPtBr();
std::shared_ptr<const Translations> makeTranslationsRu();
std::shared_ptr<const Translations> makeTranslationsTr();
std::shared_ptr<const Translations> makeTranslationsZhCn();
std::shared_ptr<const Translations> makeTranslationsZhTw();

}  // namespace quillon
