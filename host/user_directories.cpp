#include "user_directories.hpp"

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
    if (!home.isEmpty()) return {present(home + "/data"), present(home + "/cache")};
    return {present(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)),
            present(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))};
}

}  // namespace quillon
