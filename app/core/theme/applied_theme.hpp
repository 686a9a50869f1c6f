#pragma once

#include "core/theme/app_theme.hpp"

namespace quillon {

// The theme the application's palette was last made from. Views read the
// scheme's roles from it by name at paint time: the palette has no slot for
// most of them. The light theme until one is applied.
class AppliedTheme {
public:
    static const ThemeData& current();

private:
    friend class ThemeApplier;
    static void set(const ThemeData& theme);
};

}  // namespace quillon
