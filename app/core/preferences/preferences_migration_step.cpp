#include "core/preferences/preferences_migration_step.hpp"

namespace quillon {

QCoro::Task<> storeOrThrow(platform::KeyValueStore& preferences, QString key, platform::StoredValue value) {
    if (!co_await preferences.set(key, std::move(value)))
        throw FailureException(PlainError{QStringLiteral("could not write preference [%1]").arg(key)});
}

QCoro::Task<> PreferencesMigrationStep::write(const QString& key, platform::StoredValue value) const {
    return storeOrThrow(*m_preferences, key, std::move(value));
}

QCoro::Task<> PreferencesMigrationStep::remove(QString key) const {
    if (!co_await m_preferences->remove(key))
        throw FailureException(PlainError{QStringLiteral("could not remove preference [%1]").arg(key)});
}

}  // namespace quillon
