/*
 * Computes an eased value from the time passed in; nothing here schedules frames.
 */
#include "core/widget/tween.hpp"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace quillon {

AnimationClock steadyAnimationClock() {
    // Shared, so copies of one clock count from the same start.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return std::chrono::milliseconds(timer->elapsed()); };
}

double Tween::value(ms now) const {
    // Also keeps a zero duration away from the division below.
    if (from == to || duration.count() <= 0 || now >= start + duration) return to;
    if (now <= start) return from;
    const double progress = static_cast<double>((now - start).count()) / duration.count();
    return from + (to - from) * QEasingCurve(easing).valueForProgress(std::clamp(progress, 0.0, 1.0));
}

void Tween::retarget(double target, ms now, ms length, QEasingCurve::Type curve) {
    // Returning early keeps a repeated call from restarting the easing.
    if (target == to) return;
    *this = Tween{value(now), target, now, length, curve};
}

}  // namespace quillon
