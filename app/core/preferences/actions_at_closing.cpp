/*
 * Turns a closing action into its stored name and back; reading compares against toString, so both
 * directions share one set of spellings.
 */
#include "core/preferences/actions_at_closing.hpp"

#include <array>

namespace quillon {

namespace {
// An action missing from this list could still be written by name but would not be recognised when
// read.
constexpr std::array kActions{ActionsAtClosing::ask, ActionsAtClosing::hide,
                              ActionsAtClosing::exit};
}

QString toString(ActionsAtClosing action) {
    switch (action) {
        case ActionsAtClosing::ask:
            return QStringLiteral("ask");
        case ActionsAtClosing::hide:
            return QStringLiteral("hide");
        case ActionsAtClosing::exit:
            return QStringLiteral("exit");
    }
    return {};
}

std::optional<ActionsAtClosing> actionsAtClosingFromName(const QString& name) {
    for (auto action : kActions)
        if (toString(action) == name) return action;
    return std::nullopt;
}

}  // namespace quillon
