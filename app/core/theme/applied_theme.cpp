/*
 * Keeps one theme for the whole process, built as the light one on first use and overwritten in
 * place.
 */
#include "core/theme/applied_theme.hpp"

namespace quillon {

namespace {
ThemeData& slot() {
    static ThemeData theme = AppTheme{}.lightTheme();
    return theme;
}
}  // namespace

const ThemeData& AppliedTheme::current() { return slot(); }

void AppliedTheme::set(const ThemeData& theme) { slot() = theme; }

}  // namespace quillon
