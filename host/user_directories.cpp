/*
 * Builds the folder set from one environment variable or from Qt's standard paths, turning an
 * empty path into a missing folder.
 */
#include "user_directories.hpp"

#include "launch_at_login_entry.hpp"

#include <QDir>
#include <QStandardPaths>

namespace quillon {
namespace {

std::optional<QString> present(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return QDir::cleanPath(path);
}

}  // namespace

UserDirectories UserDirectories::standard() {
    const QString home = qEnvironmentVariable("QUILLON_HOME");
    const auto autostart = LaunchAtLoginEntry::standardFolder();
    // An empty QUILLON_HOME counts as unset; otherwise the folders would become "/data" and
    // "/cache".
    if (!home.isEmpty()) return {present(home + "/data"), present(home + "/cache"), autostart};
    return {present(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
            present(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)),
            autostart};
}

}  // namespace quillon
