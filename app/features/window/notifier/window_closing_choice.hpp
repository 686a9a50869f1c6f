#pragma once

#include "core/preferences/actions_at_closing.hpp"

#include <QCoroTask>

namespace quillon {

class Container;

// Carries out the hide-or-exit dialog's choice (hide or exit). A remembered
// choice is stored in "action_at_close" first and the write is waited for:
// on exit the application ends right after, and a write still under way
// would be lost with it.
QCoro::Task<> carryOutClosingChoice(Container& c, ActionsAtClosing choice, bool remember);

}  // namespace quillon
