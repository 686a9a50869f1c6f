#pragma once

#include "core/preferences/actions_at_closing.hpp"
#include "core/preferences/preferences_notifier.hpp"

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace quillon {

// The general settings of the application, each declared once with its key,
// default and stored form. Holders are made with `get(container)` once the
// store is open.
class Preferences {
public:
    static const PreferenceAccessor<bool>& introCompleted();
    static const PreferenceAccessor<bool>& silentStart();
    static const PreferenceAccessor<bool>& startedByUser();
    // Stored by name.
    static const PreferenceAccessor<ActionsAtClosing, QString>& actionAtClosing();
    // Stored as "<dx>,<dy>"; absent until the window was first placed.
    static const PreferenceAccessor<std::optional<QPointF>, QString>& windowPosition();
    // Stored as "<width>,<height>"; 868 by 668 at first and when a stored
    // side is not a positive number.
    static const PreferenceAccessor<QSizeF, QString>& windowSize();
    static const PreferenceAccessor<bool>& windowMaximized();
    // True by default in a development build; written by nobody. Read through
    // DebugModeNotifier.
    static const Preference<bool>& debugMode();
};

namespace preference {
// "<a>,<b>", each in the shortest form that reads back exactly.
QString formatDecimalPair(double a, double b);
// The first two numbers of such a text; throws when either is missing or is
// not a finite number. Further parts are ignored.
std::pair<double, double> parseDecimalPair(const QString& text);
}  // namespace preference

}  // namespace quillon
