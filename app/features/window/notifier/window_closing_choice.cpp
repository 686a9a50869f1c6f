/*
 * Turns the answer given in the hide-or-exit dialog into a stored preference and a window action.
 */
#include "features/window/notifier/window_closing_choice.hpp"

#include "core/preferences/general_preferences.hpp"
#include "features/window/notifier/window_notifier.hpp"

namespace quillon {

QCoro::Task<> carryOutClosingChoice(Container& c, ActionsAtClosing choice, bool remember) {
    if (remember) co_await Preferences::actionAtClosing().get(c).update(choice);
    WindowNotifier& window = windowNotifierProvider(c);
    // Any other value leaves the window alone, even when it was stored above.
    if (choice == ActionsAtClosing::exit)
        co_await window.exit();
    else if (choice == ActionsAtClosing::hide)
        co_await window.hide();
}

}  // namespace quillon
