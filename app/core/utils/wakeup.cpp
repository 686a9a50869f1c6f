#include "core/utils/wakeup.hpp"

#include <QTimer>

#include <utility>

namespace quillon {

void Wakeup::fire() {
    if (m_fired) return;
    m_fired = true;
    // The event keeps itself alive until its waiters ran; a fireNow before
    // then resumes them at once instead.
    if (!m_waiters.empty())
        QTimer::singleShot(0, [self = shared_from_this()] {
            for (auto waiter : std::exchange(self->m_waiters, {})) waiter.resume();
        });
}

void Wakeup::fireNow() {
    m_fired = true;
    auto self = shared_from_this();
    for (auto waiter : std::exchange(m_waiters, {})) waiter.resume();
}

}  // namespace quillon
