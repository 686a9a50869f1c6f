/*
 * Turns the store's true-or-false results into exceptions, so a step that awaits these helpers
 * ends at the first refused write or removal.
 */
#include "core/preferences/preferences_migration_step.hpp"

namespace quillon {

QCoro::Task<> storeOrThrow(platform::KeyValueStore& preferences, QString key,
                           platform::StoredValue value) {
    // The key is passed without a move because the error message below still needs it.
    const bool stored = co_await preferences.set(key, std::move(value));
    if (!stored)
        throw FailureException(
            PlainError{QStringLiteral("could not write preference [%1]").arg(key)});
}

QCoro::Task<> PreferencesMigrationStep::write(const QString& key,
                                              platform::StoredValue value) const {
    // The task keeps its own copy of the key, so the caller's reference need not outlive this
    // call.
    return storeOrThrow(*m_preferences, key, std::move(value));
}

QCoro::Task<> PreferencesMigrationStep::remove(QString key) const {
    const bool removed = co_await m_preferences->remove(key);
    if (!removed)
        throw FailureException(
            PlainError{QStringLiteral("could not remove preference [%1]").arg(key)});
}

}  // namespace quillon
