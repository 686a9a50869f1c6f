/*
 * Joins two fixed log file names onto a working directory that is captured once at construction,
 * so both paths of one instance lie under the same directory.
 */
#include "features/log/data/log_path_resolver.hpp"

#include "core/directories/loaded_working_dir.hpp"

#include <QDir>

namespace quillon {

LogPathResolver::LogPathResolver(Container& container)
    : LogPathResolver(container, loadedWorkingDir(container)) {}

LogPathResolver::LogPathResolver(Container& container, QString workingDir)
    : Holder(container), m_workingDir(std::move(workingDir)) {}

QString LogPathResolver::appFile() const {
    return QDir(m_workingDir).filePath(QStringLiteral("app.log"));
}

QString LogPathResolver::coreFile() const {
    return QDir(m_workingDir).filePath(QStringLiteral("box.log"));
}

}  // namespace quillon
