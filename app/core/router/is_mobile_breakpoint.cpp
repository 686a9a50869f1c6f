/*
 * Reduces the active breakpoint to mobile or not, recomputing when the watched notifier changes.
 */
#include "core/router/is_mobile_breakpoint.hpp"

#include "core/router/auto_disposed.hpp"
#include "core/router/active_breakpoint_notifier.hpp"

namespace quillon {

void IsMobileBreakpoint::created() {
    watch<ActiveBreakpointNotifier>();
    rebuild();
}

void IsMobileBreakpoint::rebuild() {
    const auto active = container().get<ActiveBreakpointNotifier>().state();
    std::optional<bool> mobile;
    // An unknown breakpoint leaves this empty, which is distinct from false: that means a known
    // class other than mobile.
    if (active) mobile = *active == Breakpoints::mobile;
    if (mobile != state()) setState(mobile);
}

IsMobileBreakpoint& isMobileBreakpointProvider(Container& c) { return autoDisposed<IsMobileBreakpoint>(c); }

}  // namespace quillon
