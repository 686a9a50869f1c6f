/*
 * Defines the general preferences, each with its key, its default and, where the value is not
 * stored as it is, a pair of functions to and from text. Each function builds its object on the
 * first call and returns a reference to that same one afterwards. Text that cannot be turned into
 * a value raises a FailureException in the mapping function, which picks no replacement itself.
 * Positions and sizes share the number pair format, and only sizes add a rule about the sign.
 */
#include "core/preferences/general_preferences.hpp"

#include <cmath>

namespace quillon {

namespace preference {

QString formatDecimalPair(double a, double b) {
    return formatDecimal(a) + QLatin1Char(',') + formatDecimal(b);
}

// Reads "12,34" as 12 and 34. A missing part fails like a malformed one, while parts after the
// second are ignored.
std::pair<double, double> parseDecimalPair(const QString& text) {
    const auto parts = text.split(QLatin1Char(','));
    const auto number = [&](qsizetype i) {
        bool ok = false;
        const double value = i < parts.size() ? parts[i].toDouble(&ok) : 0;
        if (!ok || !std::isfinite(value))
            throw FailureException(
                PlainError{QStringLiteral("part %1 of a number pair is no number").arg(i + 1)});
        return value;
    };
    // Braces evaluate from left to right, so when both parts are bad the message names part 1.
    return {number(0), number(1)};
}

}  // namespace preference

namespace {

// Builds an accessor for a plain switch that is off by default and needs no mapping.
PreferenceAccessor<bool> flag(const char* key) {
    return PreferencesNotifier<bool>::create(
        {.key = QString::fromLatin1(key), .defaultValue = false});
}

}  // namespace

const PreferenceAccessor<bool>& Preferences::introCompleted() {
    // A function's static is initialised once, on first use and even with several threads, so the
    // returned reference stays the same for all callers.
    static const auto accessor = flag("intro_completed");
    return accessor;
}

const PreferenceAccessor<bool>& Preferences::silentStart() {
    static const auto accessor = flag("silent_start");
    return accessor;
}

const PreferenceAccessor<bool>& Preferences::startedByUser() {
    static const auto accessor = flag("started_by_user");
    return accessor;
}

const PreferenceAccessor<ActionsAtClosing, QString>& Preferences::actionAtClosing() {
    static const auto accessor = PreferencesNotifier<ActionsAtClosing, QString>::create({
        .key = QStringLiteral("action_at_close"),
        .defaultValue = ActionsAtClosing::ask,
        .mapFrom =
            [](const QString& name) {
                if (auto action = actionsAtClosingFromName(name)) return *action;
                // A name that matches no action, such as "Hide" with a capital, is raised as a
                // failure and not quietly read as ask.
                throw FailureException(
                    PlainError{QStringLiteral("no action at closing is named [%1]").arg(name)});
            },
        .mapTo = [](const ActionsAtClosing& action) -> std::optional<QString> {
            return toString(action);
        },
    });
    return accessor;
}

const PreferenceAccessor<std::optional<QPointF>, QString>& Preferences::windowPosition() {
    static const auto accessor = PreferencesNotifier<std::optional<QPointF>, QString>::create({
        .key = QStringLiteral("window_position"),
        .defaultValue = std::nullopt,
        .mapFrom = [](const QString& text) -> std::optional<QPointF> {
            // Negative coordinates pass, so "-8,40" gives the point (-8, 40).
            const auto [dx, dy] = preference::parseDecimalPair(text);
            return QPointF(dx, dy);
        },
        .mapTo = [](const std::optional<QPointF>& position) -> std::optional<QString> {
            // Having no position gives no text at all, because an empty string would fail to parse
            // as a pair.
            if (!position) return std::nullopt;
            return preference::formatDecimalPair(position->x(), position->y());
        },
    });
    return accessor;
}

const PreferenceAccessor<QSizeF, QString>& Preferences::windowSize() {
    static const auto accessor = PreferencesNotifier<QSizeF, QString>::create({
        .key = QStringLiteral("window_size"),
        .defaultValue = QSizeF(868, 668),
        .mapFrom =
            [](const QString& text) {
                const auto [width, height] = preference::parseDecimalPair(text);
                // Stored as given, but a window of no width or height cannot
                // be restored: read as unset.
                if (!(width > 0 && height > 0))
                    throw FailureException(
                        PlainError{QStringLiteral("a window size must be positive")});
                return QSizeF(width, height);
            },
        .mapTo = [](const QSizeF& size) -> std::optional<QString> {
            return preference::formatDecimalPair(size.width(), size.height());
        },
    });
    return accessor;
}

const PreferenceAccessor<bool>& Preferences::windowMaximized() {
    static const auto accessor = flag("window_maximized");
    return accessor;
}

// A bare Preference and not an accessor like the others: its default depends on the container, so
// the reader resolves it against one first.
const Preference<bool>& Preferences::debugMode() {
    static const Preference<bool> preference{
        .key = QStringLiteral("debug_mode"),
        .defaultValue = false,
        .defaultValueFunction = [](Container& c) -> std::optional<bool> {
            // True in the dev environment and false in others; since it gives an answer either
            // way, the optional is never empty here.
            return c.environment() == Environment::dev;
        },
    };
    return preference;
}

}  // namespace quillon
