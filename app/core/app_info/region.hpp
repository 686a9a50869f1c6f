#pragma once

#include <QString>

#include <optional>

namespace quillon {

// The user's region for the connection options; stored by name.
enum class Region { ir, cn, ru, af, id, tr, br, other };

QString regionName(Region region);
std::optional<Region> regionFromName(const QString& name);
inline QString toString(Region region) { return QStringLiteral("Region.") + regionName(region); }

}  // namespace quillon
