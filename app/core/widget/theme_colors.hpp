#pragma once

#include "core/theme/applied_theme.hpp"
#include "core/theme/with_alpha.hpp"

#include <QColor>

#include <functional>

// The colours the screens name, read by role from the theme in place, at
// paint time (or when a tint is made, again on the palette's change).
namespace quillon::theme_colors {

inline const ThemeData& theme() { return AppliedTheme::current(); }
inline const ColorScheme& scheme() { return theme().scheme; }
inline bool isDark() { return theme().isDark(); }

// A colour named by its role, read from the theme in place when drawn.
using ColorOf = std::function<QColor(const ColorScheme&)>;

using quillon::withAlpha;

}  // namespace quillon::theme_colors
