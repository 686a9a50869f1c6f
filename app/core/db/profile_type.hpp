#pragma once

#include "core/db/enum_names.hpp"

namespace quillon {

// The kind of a stored profile.
enum class ProfileType { remote, local };

inline constexpr EnumNames<ProfileType, 2> profileTypeNames{
    "ProfileType", {{{ProfileType::remote, "remote"}, {ProfileType::local, "local"}}}};

}  // namespace quillon
