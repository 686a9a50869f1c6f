#pragma once

#include "core/localization/app_locale.hpp"
#include "core/localization/catalogue_table.hpp"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace quillon {

// The text tables of the locales besides English, each read the first time
// its locale is built and kept for the rest of the process. A table is the
// file "<platform locale>.json" ("pt_BR.json") in the tables' directory,
// embedded in the library under ":/locales".
class LocaleTables {
public:
    // The tables the catalogue reads.
    static LocaleTables& instance();

    explicit LocaleTables(QString directory = QStringLiteral(":/locales"));

    // The locale's table; reads it on first use. Throws CatalogueError when
    // the table is missing or does not fit the catalogue; a failed read is
    // tried again on the next call.
    std::shared_ptr<const CatalogueTable> table(AppLocale locale);
    // The locale's table if it was read already; never reads it. Throws
    // CatalogueError otherwise.
    std::shared_ptr<const CatalogueTable> loaded(AppLocale locale) const;
    bool isLoaded(AppLocale locale) const;

    // Where the tables are read from; tests point it at their own tables.
    void setDirectory(QString directory);

private:
    mutable std::mutex m_mutex;
    QString m_directory;
    std::map<AppLocale, std::shared_ptr<const CatalogueTable>> m_loaded;
};

}  // namespace quillon
