/*
 * Drops calls by comparing the clock with the end of the last completed action.
 */
#include "core/utils/throttler.hpp"

namespace quillon {

Throttler::Throttler(std::chrono::microseconds spacing, Clock clock)
    : m_spacing(spacing), m_clock(std::move(clock)) {
    if (!m_clock)
        m_clock = [] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch());
        };
}

void Throttler::call(const std::function<void()>& action) {
    // A gap equal to the spacing is still dropped: with 100 after 1000, 1100 is dropped and 1101
    // runs.
    if (m_last && m_clock() - *m_last <= m_spacing) return;
    action();
    m_last = m_clock();
}

}  // namespace quillon
