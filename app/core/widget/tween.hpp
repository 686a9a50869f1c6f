#pragma once

#include <QEasingCurve>

#include <chrono>
#include <functional>

namespace quillon {

// Monotonic time in milliseconds; tests hand in one they move by hand.
using AnimationClock = std::function<std::chrono::milliseconds()>;
AnimationClock steadyAnimationClock();

// One animated value, read at paint time: from `from` to `to` over
// `duration`, starting at `start`. Retargeting starts from the value shown
// now, so an interrupted change turns back smoothly.
struct Tween {
    using ms = std::chrono::milliseconds;

    double from = 0;
    double to = 0;
    ms start{0};
    ms duration{0};
    QEasingCurve::Type easing = QEasingCurve::Linear;

    static Tween at(double value) { return Tween{value, value}; }

    double value(ms now) const;
    bool running(ms now) const { return from != to && now < start + duration; }
    // Animates from the value at `now` to `target`; no change when already
    // heading there.
    void retarget(double target, ms now, ms length, QEasingCurve::Type curve);
    // Jumps to `target` at once.
    void jump(double target) { *this = at(target); }
};

}  // namespace quillon
