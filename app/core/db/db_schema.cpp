/*
 * Builds the CREATE TABLE statements that DbMigrator runs, for a new file and for its upgrade
 * steps. The first thirteen profile columns come from one shared text, so a change to
 * kProfileColumns alters the version 2 rebuild as well as the current table. IF NOT EXISTS makes a
 * statement leave an existing table of that name untouched, whatever its columns.
 */
#include "core/db/db_schema.hpp"

#include "core/db/connection.hpp"

namespace quillon::db_schema {

namespace {

// Columns 1 to 13 of `profile_entries`, the same in every version from 2 on.
const char kProfileColumns[] =
    R"("id" TEXT NOT NULL, "type" TEXT NOT NULL, "active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), )"
    R"("name" TEXT NOT NULL, "url" TEXT NULL, "last_update" TEXT NOT NULL, "update_interval" INTEGER NULL, )"
    R"("upload" INTEGER NULL, "download" INTEGER NULL, "total" INTEGER NULL, "expire" TEXT NULL, )"
    R"("web_page_url" TEXT NULL, "support_url" TEXT NULL)";

}  // namespace

QString createProfileEntries() {
    return QStringLiteral(
               R"(CREATE TABLE IF NOT EXISTS "profile_entries" (%1, "populated_headers" TEXT NULL, )"
               R"("profile_override" TEXT NULL, "user_override" TEXT NULL, PRIMARY KEY ("id"));)")
        .arg(QLatin1String(kProfileColumns));
}

QString createAppProxyEntries() {
    return QStringLiteral(
        R"(CREATE TABLE IF NOT EXISTS "app_proxy_entries" ("mode" TEXT NOT NULL, "pkg_name" TEXT NOT NULL, )"
        R"("flags" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("mode", "pkg_name"));)");
}

// The caller names the table because the rebuild fills a copy while profile_entries still exists.
// Both arguments go in through one arg call, so a %2 inside the name would not be replaced.
QString createProfileEntriesVersion2(const QString& table) {
    return QStringLiteral(R"(CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY ("id"));)")
        .arg(Connection::quoted(table), QLatin1String(kProfileColumns));
}

QString createGeoAssetEntries() {
    return QStringLiteral(
        R"(CREATE TABLE IF NOT EXISTS "geo_asset_entries" ("id" TEXT NOT NULL, "type" TEXT NOT NULL, )"
        R"("active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), "name" TEXT NOT NULL, )"
        R"("provider_name" TEXT NOT NULL, "version" TEXT NULL, "last_check" TEXT NULL, )"
        R"(PRIMARY KEY ("id"), UNIQUE ("name", "provider_name"));)");
}

}  // namespace quillon::db_schema
