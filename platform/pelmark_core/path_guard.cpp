/*
 * Resolves the allowed roots once, then resolves each requested path and accepts it only when its
 * components continue those of a root.
 */
#include "path_guard.hpp"

#include <algorithm>
#include <stdexcept>

namespace quillon::platform::pelmark {

namespace fs = std::filesystem;

PathGuard::PathGuard(const std::vector<fs::path>& roots) {
    for (const auto& root : roots) m_roots.push_back(fs::canonical(root));
}

fs::path PathGuard::resolve(const std::string& path) const {
    const fs::path given(path);
    if (path.empty() || !given.is_absolute())
        throw std::invalid_argument("the path \"" + path + "\" is not absolute");
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(given, error);
    if (error) throw std::invalid_argument("the path \"" + path + "\" cannot be resolved: " + error.message());
    const bool inside = std::any_of(m_roots.begin(), m_roots.end(), [&](const fs::path& root) {
        // Comparing whole components instead of characters keeps /data/work2 out of the root
        // /data/work: the walk stops at "work", before rootEnd reaches the end. A path equal to
        // the root leaves pathIt at the end and is refused too.
        const auto [rootEnd, pathIt] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        return rootEnd == root.end() && pathIt != resolved.end();
    });
    if (!inside)
        throw std::invalid_argument("the path \"" + path +
                                    "\" is outside the working and temporary directories");
    return resolved;
}

}  // namespace quillon::platform::pelmark
