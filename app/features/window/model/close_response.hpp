#pragma once

#include "core/preferences/actions_at_closing.hpp"

namespace quillon {

// What the window's close button does.
enum class CloseResponse { hide, exit, ask, nothing };

// Before the root view is mounted the window hides; then the stored close
// action decides, and "ask" opens the hide-or-exit question unless it is
// open already.
CloseResponse closeResponse(bool rootMounted, ActionsAtClosing action, bool questionOpen);

}  // namespace quillon
