#include "features/profile/data/profile_path_resolver.hpp"

#include "core/directories/app_directories.hpp"

#include <QDir>

#include <stdexcept>

namespace quillon {

namespace {

QString loadedWorkingDir(Container& c) {
    const auto& dirs = c.get<AppDirectories>().state();
    if (!dirs.hasValue()) throw std::logic_error("application directories are not loaded yet");
    return dirs.value().workingDir;
}

}  // namespace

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
