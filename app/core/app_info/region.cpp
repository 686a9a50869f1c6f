/*
 * Maps regions to their stored names and back through one table, so both directions agree.
 */
#include "core/app_info/region.hpp"

#include <array>
#include <utility>

namespace quillon {

namespace {
constexpr std::array<std::pair<Region, const char*>, 8> kNames{{
    {Region::ir, "ir"},
    {Region::cn, "cn"},
    {Region::ru, "ru"},
    {Region::af, "af"},
    {Region::id, "id"},
    {Region::tr, "tr"},
    {Region::br, "br"},
    {Region::other, "other"},
}};
}  // namespace

// A value without a row gives a null QString, so a new region needs a row here and a larger array
// size.
QString regionName(Region region) {
    for (const auto& [r, name] : kNames)
        if (r == region) return QString::fromLatin1(name);
    return {};
}

std::optional<Region> regionFromName(const QString& name) {
    for (const auto& [r, n] : kNames)
        if (name == QLatin1String(n)) return r;
    return std::nullopt;
}

}  // namespace quillon
