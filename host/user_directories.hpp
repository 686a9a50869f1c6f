#pragma once

#include <QString>

#include <optional>

namespace quillon {

// The user's standard folders that the platform channel names; a folder the
// system cannot name is missing.
struct UserDirectories {
    std::optional<QString> applicationSupport;
    std::optional<QString> caches;
    // Where this user's XDG autostart entries live.
    std::optional<QString> autostart = std::nullopt;

    // QUILLON_HOME/data and QUILLON_HOME/cache when QUILLON_HOME is set,
    // else the user's data and cache folders; the desktop's autostart folder
    // either way, as only that one starts anything at login.
    static UserDirectories standard();
};

}  // namespace quillon
