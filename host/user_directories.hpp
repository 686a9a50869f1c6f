#pragma once

#include <QString>

#include <optional>

namespace quillon {

// The user's standard folders that the platform channel names; a folder the
// system cannot name is missing.
struct UserDirectories {
    std::optional<QString> applicationSupport;
    std::optional<QString> caches;

    // QUILLON_HOME/data and QUILLON_HOME/cache when QUILLON_HOME is set,
    // else the user's data and cache folders.
    static UserDirectories standard();
};

}  // namespace quillon
