#include "core/utils/pending_waits.hpp"

#include <algorithm>

namespace quillon {

void PendingWaits::after(std::chrono::milliseconds delay, std::function<void()> fire) {
    // Fired waits go here, not from their own callback: that would free the
    // timer whose signal is being delivered.
    std::erase_if(m_waits, [](const Wait& w) { return *w.fired; });
    auto fired = std::make_shared<bool>(false);
    auto handle = m_clock->schedule(delay, [fired, fire = std::move(fire)] {
        *fired = true;
        fire();
    });
    m_waits.push_back({std::move(handle), std::move(fired)});
}

}  // namespace quillon
