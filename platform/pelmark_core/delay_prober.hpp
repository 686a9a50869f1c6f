#pragma once

#include "outbound_board.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quillon::platform::pelmark {

// Measures the delay to outbound servers as the time a TCP connection takes
// to open, many at once.
class DelayProber {
public:
    explicit DelayProber(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

    // Milliseconds per target, in order; nothing for a target that was not
    // reached in time. Gives up early when `cancelled` turns true.
    std::vector<std::optional<int>> probe(const std::vector<ProbeTarget>& targets,
                                          const std::function<bool()>& cancelled) const;

private:
    std::chrono::milliseconds m_timeout;
};

}  // namespace quillon::platform::pelmark
