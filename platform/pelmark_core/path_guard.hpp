#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::platform::pelmark {

// Keeps file access below a few directories: a path is resolved (symbolic
// links and ".." included) before it is compared, so neither can lead out.
class PathGuard {
public:
    // `roots` must exist; they are resolved once here.
    explicit PathGuard(const std::vector<std::filesystem::path>& roots);

    // The resolved form of `path` when it lies strictly below a root; throws
    // std::invalid_argument otherwise. The file itself need not exist yet.
    std::filesystem::path resolve(const std::string& path) const;

private:
    std::vector<std::filesystem::path> m_roots;
};

}  // namespace quillon::platform::pelmark
