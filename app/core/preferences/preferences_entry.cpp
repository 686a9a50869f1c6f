/*
 * Gives all setting entries one shared logger and the text shown in place of secret values.
 */
#include "core/preferences/preferences_entry.hpp"

namespace quillon::preference {

Logger& entryLogger() {
    static Logger& logger = Logger::named(QStringLiteral("PreferencesEntry"));
    return logger;
}

QString redacted() {
    return QStringLiteral("redacted");
}

}  // namespace quillon::preference
