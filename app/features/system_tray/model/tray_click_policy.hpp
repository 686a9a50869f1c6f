#pragma once

#include <chrono>
#include <optional>

namespace quillon {

// Turns the tray icon's activations into clicks. Desktops report a double
// click as a click followed by a double click (some also by a second click);
// acting on each would show and hide the window at once, so a click within
// the double-click interval of the last accepted one is dropped, as is the
// double click itself.
class TrayClickPolicy {
public:
    enum class Activation { click, doubleClick, context, other };
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit TrayClickPolicy(std::chrono::milliseconds doubleClickInterval)
        : m_interval(doubleClickInterval) {}

    // Whether the activation at `at` counts as a click on the icon.
    bool acceptClick(Activation activation, TimePoint at);

private:
    std::chrono::milliseconds m_interval;
    std::optional<TimePoint> m_lastClick;
};

}  // namespace quillon
