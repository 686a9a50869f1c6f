#pragma once

#include "core/db/enum_names.hpp"

namespace quillon {

// The sort key of the profile list; the list is always ordered by the last
// update.
enum class ProfilesSort { lastUpdate };

enum class SortMode { ascending, descending };

inline constexpr EnumNames<ProfilesSort, 1> profilesSortNames{
    "ProfilesSort", {{{ProfilesSort::lastUpdate, "lastUpdate"}}}};
inline constexpr EnumNames<SortMode, 2> sortModeNames{
    "SortMode", {{{SortMode::ascending, "ascending"}, {SortMode::descending, "descending"}}}};

// The SQL ordering of a sort mode.
inline const char* orderMap(SortMode mode) {
    return mode == SortMode::ascending ? "ASC" : "DESC";
}

}  // namespace quillon
