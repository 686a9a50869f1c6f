#pragma once

#include "core/widget/pref_tile.hpp"

#include <functional>

namespace quillon {

// An entry that leads to a sub-screen: its icon, its title and a chevron; a
// tap goes to its route (replacing the current location).
class SettingsSection : public PrefTile {
    Q_OBJECT

public:
    SettingsSection(const QString& objectName, const QString& icon, std::function<void()> go,
                    QWidget* parent = nullptr);
};

}  // namespace quillon
