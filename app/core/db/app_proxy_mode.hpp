#pragma once

#include "core/db/enum_names.hpp"

namespace quillon {

// Whether the listed applications go through the proxy or around it.
enum class AppProxyMode { include, exclude };

inline constexpr EnumNames<AppProxyMode, 2> appProxyModeNames{
    "AppProxyMode", {{{AppProxyMode::include, "include"}, {AppProxyMode::exclude, "exclude"}}}};

}  // namespace quillon
