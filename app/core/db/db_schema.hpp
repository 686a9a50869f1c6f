#pragma once

#include <QString>

namespace quillon::db_schema {

inline const QString profileEntries = QStringLiteral("profile_entries");
inline const QString appProxyEntries = QStringLiteral("app_proxy_entries");
inline const QString geoAssetEntries = QStringLiteral("geo_asset_entries");

// The tables of the current version, in the order a new file creates them.
QString createProfileEntries();
QString createAppProxyEntries();

// Shapes that only the upgrade steps make.
// `profile_entries` of version 2, under the given name.
QString createProfileEntriesVersion2(const QString& table);
// `geo_asset_entries` of versions 3 and 4.
QString createGeoAssetEntries();

}  // namespace quillon::db_schema
