#pragma once

#include "core/logger/logger.hpp"

#include "key_value_store/key_value_store.hpp"

#include <QCoroTask>

#include <memory>

namespace quillon {

// Stores the value; throws FailureException when the store refuses it.
QCoro::Task<> storeOrThrow(platform::KeyValueStore& preferences, QString key,
                           platform::StoredValue value);

// One step of the settings migration, from one format version to the next.
// Steps must be safe to run again from wherever an earlier run stopped: the
// version is stored only after the whole step has completed.
class PreferencesMigrationStep {
public:
    explicit PreferencesMigrationStep(std::shared_ptr<platform::KeyValueStore> preferences)
        : m_preferences(std::move(preferences)) {}
    virtual ~PreferencesMigrationStep() = default;

    // Throws FailureException when a write or removal fails.
    virtual QCoro::Task<> migrate() = 0;

protected:
    platform::KeyValueStore& preferences() const { return *m_preferences; }

    // The value under `key` when it is of kind X; a value of another kind is
    // left alone, with a warning on `log`.
    template <class X>
    std::optional<X> read(const QString& key, Logger& log) const {
        const auto stored = m_preferences->get(key);
        if (!stored) return std::nullopt;
        if (const auto* value = std::get_if<X>(&*stored)) return *value;
        log.warning(
            QStringLiteral("leaving [%1] as it is: it holds a %2, not a %3")
                .arg(key, platform::storedKindName(*stored), platform::storedKindName(X{})));
        return std::nullopt;
    }

    QCoro::Task<> write(const QString& key, platform::StoredValue value) const;
    QCoro::Task<> remove(QString key) const;

private:
    std::shared_ptr<platform::KeyValueStore> m_preferences;
};

}  // namespace quillon
