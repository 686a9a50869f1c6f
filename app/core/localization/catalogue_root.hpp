#pragma once

#include "core/localization/app_locale.hpp"
#include "core/localization/catalogue_table.hpp"

#include <memory>
#include <optional>

namespace quillon {

// What every catalogue root shares: its locale, its own table and the English
// one. Typed access reads the own table first and English for the rest;
// lookup by key reads the own table only.
class CatalogueRoot : protected TextResolver {
public:
    virtual ~CatalogueRoot();
    CatalogueRoot(const CatalogueRoot&) = delete;
    CatalogueRoot& operator=(const CatalogueRoot&) = delete;

    AppLocale locale() const { return m_locale; }

    // The entry for a dotted key (exact, case sensitive) in this locale's own
    // table; nothing for a key it leaves to English. A function value is
    // bound to this root and must not outlive it.
    std::optional<TextEntry> lookup(QStringView key) const;
    std::optional<TextEntry> lookup(const QString& key) const { return lookup(QStringView(key)); }
    std::optional<TextEntry> operator[](QStringView key) const { return lookup(key); }
    std::optional<TextEntry> operator[](const QString& key) const { return lookup(QStringView(key)); }

protected:
    CatalogueRoot(AppLocale locale, std::shared_ptr<const CatalogueTable> english,
                  std::shared_ptr<const CatalogueTable> own);

    // By English key index, for typed access.
    QString entryText(int index) const;
    QString entryText(int index, const TextArgs& args) const;
    QString entryPlural(int index, double n) const;
    TextSpan entryRich(int index, const SpanBuilders& builders) const;

private:
    std::pair<const CatalogueEntry*, const CatalogueTable*> entryAt(int index) const;
    std::optional<TextEntry> valueOf(const CatalogueEntry& entry, const CatalogueTable& table) const;

    AppLocale m_locale;
    std::shared_ptr<const CatalogueTable> m_english;
    std::shared_ptr<const CatalogueTable> m_own;
};

}  // namespace quillon
