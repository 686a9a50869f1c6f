#pragma once

#include "core/theme/app_theme_mode.hpp"
#include "core/widget/holder_watch.hpp"
#include "core/widget/pref_tile.hpp"

namespace quillon {

class Translations;

// The theme mode: an icon and a label of the chosen mode; a tap opens the
// picker of the four modes, whose reset chooses the system's.
class ThemeModePrefTile : public PrefTile {
    Q_OBJECT

public:
    explicit ThemeModePrefTile(const HolderWatch& holders, QWidget* parent = nullptr);

    static QString iconOf(AppThemeMode mode);

private:
    void retranslate(const Translations& t);
    void pick();

    HolderWatch m_watch;
};

}  // namespace quillon
