#include "core/utils/wakeup.hpp"

#include <QTimer>

#include <utility>

namespace quillon {

void Wakeup::fire() {
    if (m_fired) return;
    m_fired = true;
    // The event keeps itself alive until its waiters ran.
    for (auto waiter : std::exchange(m_waiters, {}))
        QTimer::singleShot(0, [self = shared_from_this(), waiter] { waiter.resume(); });
}

}  // namespace quillon
