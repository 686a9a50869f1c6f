/*
 * Reads each locale's text table on demand and keeps it in a map under one mutex. Only table()
 * reads files; loaded() and isLoaded() just consult the map.
 */
#include "core/localization/locale_tables.hpp"

#include "gen/translations.hpp"

#include <QDir>
#include <QFile>

namespace quillon {

LocaleTables& LocaleTables::instance() {
    static LocaleTables tables;
    return tables;
}

LocaleTables::LocaleTables(QString directory) : m_directory(std::move(directory)) {}

// Tables already in m_loaded stay as they are; the new directory counts only for later reads.
void LocaleTables::setDirectory(QString directory) {
    std::lock_guard lock(m_mutex);
    m_directory = std::move(directory);
}

std::shared_ptr<const CatalogueTable> LocaleTables::table(AppLocale locale) {
    // Held through the read, so concurrent first calls parse a table once. The mutex is not
    // recursive: nothing called below may come back here.
    std::lock_guard lock(m_mutex);
    if (auto it = m_loaded.find(locale); it != m_loaded.end()) return it->second;
    const auto path = QDir(m_directory).filePath(locale.platformLocale() + QStringLiteral(".json"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CatalogueError(QStringLiteral("no text table at %1").arg(path).toStdString());
    auto table = CatalogueTable::parse(file.readAll(), locale.languageCode(), Translations::englishTable());
    // Reached only after a successful parse, so a throw leaves no entry.
    m_loaded.emplace(locale, table);
    return table;
}

std::shared_ptr<const CatalogueTable> LocaleTables::loaded(AppLocale locale) const {
    std::lock_guard lock(m_mutex);
    if (auto it = m_loaded.find(locale); it != m_loaded.end()) return it->second;
    throw CatalogueError(QStringLiteral("the texts of %1 are not loaded").arg(locale.toString()).toStdString());
}

bool LocaleTables::isLoaded(AppLocale locale) const {
    std::lock_guard lock(m_mutex);
    return m_loaded.contains(locale);
}

}  // namespace quillon
