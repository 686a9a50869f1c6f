/*
 * Reads the directories' current state without waiting for it, so callers get a plain string but
 * must come after loading.
 */
#include "core/directories/loaded_working_dir.hpp"

#include "core/directories/app_directories.hpp"

#include <stdexcept>

namespace quillon {

QString loadedWorkingDir(Container& c) {
    const auto& dirs = c.get<AppDirectories>().state();
    if (!dirs.hasValue()) throw std::logic_error("application directories are not loaded yet");
    return dirs.value().workingDir;
}

}  // namespace quillon
