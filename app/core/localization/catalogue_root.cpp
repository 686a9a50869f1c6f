/*
 * Serves one locale's texts out of two tables. Typed access goes by index through entryAt(), while
 * lookup by key wraps the entry it finds as a text or as a function to call later. In both cases
 * this root is handed to the entry as its resolver, so the texts an entry refers to are asked of
 * the root that shows it.
 */
#include "core/localization/catalogue_root.hpp"

namespace quillon {

CatalogueRoot::CatalogueRoot(AppLocale locale, std::shared_ptr<const CatalogueTable> english,
                             std::shared_ptr<const CatalogueTable> own)
    : m_locale(locale), m_english(std::move(english)), m_own(std::move(own)) {}

CatalogueRoot::~CatalogueRoot() = default;

// The table goes along with the entry because a plural follows the language it is written in: an
// English entry standing in for one a locale lacks is counted by the English table's rules.
std::pair<const CatalogueEntry*, const CatalogueTable*> CatalogueRoot::entryAt(int index) const {
    if (const auto* own = m_own->atIndex(index)) return {own, m_own.get()};
    // The callers use the entry without a null check, so the index must be one the English table
    // has.
    return {m_english->atIndex(index), m_english.get()};
}

QString CatalogueRoot::entryText(int index) const { return entryAt(index).first->text(*this); }

QString CatalogueRoot::entryText(int index, const TextArgs& args) const {
    return entryAt(index).first->text(*this, args);
}

QString CatalogueRoot::entryPlural(int index, double n) const {
    const auto [entry, table] = entryAt(index);
    return entry->plural(*this, table->pluralLanguage(), n);
}

TextSpan CatalogueRoot::entryRich(int index, const SpanBuilders& builders) const {
    return entryAt(index).first->rich(*this, builders);
}

std::optional<TextEntry> CatalogueRoot::lookup(QStringView key) const {
    const auto* entry = m_own->find(key);
    if (!entry) return std::nullopt;
    return valueOf(*entry, *m_own);
}

std::optional<TextEntry> CatalogueRoot::valueOf(const CatalogueEntry& entry, const CatalogueTable& table) const {
    const auto* e = &entry;
    switch (e->kind()) {
        case EntryKind::text:
        case EntryKind::composed:
            return e->text(*this);
        case EntryKind::parameterised:
            return TextFunction(TextFunction::Kind::parameterised, e->parameters(),
                                [this, e](const TextArgs& args) { return e->text(*this, args); });
        case EntryKind::plural:
            return TextFunction(TextFunction::Kind::plural, e->parameters(),
                                [this, e, language = table.pluralLanguage()](const TextArgs& args) {
                                    // The count is passed under the entry's own parameter name.
                                    // One that does not convert to a number throws when the
                                    // function is called, not at the lookup.
                                    const auto n = args.value(e->parameters().value(0));
                                    bool number = false;
                                    const double count = n.toDouble(&number);
                                    if (!number) throw std::invalid_argument("a plural count must be a number");
                                    return e->plural(*this, language, count);
                                });
        case EntryKind::rich:
            return TextFunction(e->parameters(),
                                [this, e](const SpanBuilders& builders) { return e->rich(*this, builders); });
    }
    return std::nullopt;
}

}  // namespace quillon
