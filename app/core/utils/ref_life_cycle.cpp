/*
 * Delays a holder's release by switching its keep-alive flag from a timer that the watcher count
 * starts and stops.
 */
#include "core/utils/ref_life_cycle.hpp"

#include "core/state/holder.hpp"

#include <QTimer>

namespace quillon {

void RefLifeCycle::disposeDelay(Holder& holder, std::chrono::milliseconds delay) {
    // Set before auto-dispose, so the holder is not auto-disposing without it in between.
    holder.setKeepAlive(true);
    holder.container().setAutoDispose(holder);
    // A child of the holder: disposing the holder cancels it.
    auto* timer = new QTimer(&holder);
    timer->setSingleShot(true);
    timer->setInterval(delay);
    QObject::connect(timer, &QTimer::timeout, &holder, [&holder] { holder.setKeepAlive(false); });
    QObject::connect(&holder, &Holder::watchersChanged, timer, [timer, &holder](int watchers) {
        if (watchers > 0) {
            timer->stop();
            holder.setKeepAlive(true);
        } else {
            // Runs the full delay anew: with 60 s, a last watcher leaving at 100 s lets go at 160
            // s, unless one returns before then.
            timer->start();
        }
    });
    timer->start();
}

}  // namespace quillon
