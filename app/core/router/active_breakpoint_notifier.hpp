#pragma once

#include "core/router/breakpoint.hpp"
#include "core/state/holder.hpp"

#include <optional>

namespace quillon {

// The root view's width class, none until the root view first reports it.
// Kept for the whole run.
class ActiveBreakpointNotifier : public Notifier<std::optional<Breakpoints>> {
    Q_OBJECT

public:
    explicit ActiveBreakpointNotifier(Container& c) : Notifier(c, std::nullopt) {}

    // An equal class changes nothing.
    void update(Breakpoints breakpoint) {
        if (state() != breakpoint) setState(std::optional(breakpoint));
    }

    QString describeState() const override {
        return state() ? toString(*state()) : QStringLiteral("null");
    }
};

}  // namespace quillon
