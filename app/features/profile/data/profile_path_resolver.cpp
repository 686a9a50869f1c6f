#include "features/profile/data/profile_path_resolver.hpp"

#include "core/directories/loaded_working_dir.hpp"

#include <QDir>

namespace quillon {

ProfilePathResolver::ProfilePathResolver(Container& container)
    : ProfilePathResolver(container, loadedWorkingDir(container)) {}

ProfilePathResolver::ProfilePathResolver(Container& container, QString workingDir)
    : Holder(container), m_workingDir(std::move(workingDir)) {}

QString ProfilePathResolver::directory() const {
    return QDir(m_workingDir).filePath(QStringLiteral("configs"));
}

QString ProfilePathResolver::file(const QString& id) const {
    return QDir(directory()).filePath(id + QStringLiteral(".json"));
}

QString ProfilePathResolver::tempFile(const QString& id) const {
    return file(id + QStringLiteral(".tmp"));
}

}  // namespace quillon
