#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace quillon {

// Runs an action at most once per spacing; calls in between are dropped. The
// spacing counts from the end of the last action that ran.
class Throttler {
public:
    // Wall-clock time since the epoch.
    using Clock = std::function<std::chrono::microseconds()>;

    explicit Throttler(std::chrono::microseconds spacing, Clock clock = {});

    // An action that throws records nothing; its exception reaches the caller.
    void call(const std::function<void()>& action);

private:
    std::chrono::microseconds m_spacing;
    Clock m_clock;
    std::optional<std::chrono::microseconds> m_last;
};

}  // namespace quillon
