#pragma once

#include <QString>

#include <optional>

namespace quillon {

class Translations;

// What closing the main window does.
enum class ActionsAtClosing { ask, hide, exit };

// The stored name: "ask", "hide" or "exit".
QString toString(ActionsAtClosing action);
std::optional<ActionsAtClosing> actionsAtClosingFromName(const QString& name);
// The text the screens show for it.
QString present(ActionsAtClosing action, const Translations& t);

}  // namespace quillon
