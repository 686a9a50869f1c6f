#pragma once

#include "core/state/holder.hpp"

namespace quillon {

// Whether pages pushed or popped by a route slide; when off, every slide
// jumps to its end at once (tests, screenshots).
class PageTransitionsNotifier : public Notifier<bool> {
public:
    explicit PageTransitionsNotifier(Container& c, bool animated = true) : Notifier(c, animated) {}

    bool animated() const { return state(); }
    void setAnimated(bool animated) { setState(animated); }

    QString describeState() const override {
        return animated() ? QStringLiteral("animated") : QStringLiteral("off");
    }
};

}  // namespace quillon
