#pragma once

#include "core/logger/logger.hpp"
#include "core/preferences/preference.hpp"
#include "core/preferences/preference_value.hpp"

#include "key_value_store/key_value_store.hpp"

#include <QCoroTask>

#include <memory>

namespace quillon {

namespace preference {
Logger& entryLogger();
QString redacted();
}  // namespace preference

// One typed setting over the store. Holds no value of its own: every read
// goes to the store.
template <class T, class S = T>
class PreferencesEntry {
public:
    PreferencesEntry(std::shared_ptr<platform::KeyValueStore> preferences,
                     Preference<T, S> preference)
        : m_preferences(std::move(preferences)), m_preference(std::move(preference)) {}

    const QString& key() const { return m_preference.key; }
    const T& defaultValue() const { return m_preference.defaultValue; }
    bool sensitive() const { return m_preference.sensitive; }

    // The stored value, or the default when there is none, it is of another
    // kind, it cannot be converted or the validator refuses it. Never throws.
    T read() const {
        try {
            const auto stored = m_preferences->get(key());
            if (!stored) return defaultValue();
            T value = m_preference.mapFrom
                          ? m_preference.mapFrom(preference::fromStored<S>(*stored))
                          : preference::fromStored<T>(*stored);
            if (m_preference.validator && !m_preference.validator(value)) return defaultValue();
            return value;
        } catch (...) {
            auto [error, stack] = currentFailure();
            logError(QStringLiteral("error getting preference[%1]: "), error, stack);
            return defaultValue();
        }
    }

    // Stores the value's stored form; true when the store accepted it. A value
    // the validator refuses or that has no stored form is not stored. Never
    // throws.
    QCoro::Task<bool> write(T value) const {
        std::optional<std::pair<Failure, QString>> caught;
        try {
            std::optional<platform::StoredValue> stored;
            if (m_preference.mapTo) {
                const std::optional<S> form = m_preference.mapTo(value);
                logUpdate(form);
                if (form) stored = preference::toStored(*form);
            } else {
                logUpdate(value);
                stored = preference::toStored(value);
            }
            if (m_preference.validator && !m_preference.validator(value)) {
                preference::entryLogger().warning(
                    QStringLiteral("invalid value [%1] for preference [%2](%3)")
                        .arg(shown(value), key(), preference::typeName<T>()));
                co_return false;
            }
            if (!stored) throw FailureException(PlainError{QStringLiteral("Invalid Type")});
            co_return co_await m_preferences->set(key(), std::move(*stored));
        } catch (...) {
            caught = currentFailure();
        }
        logError(QStringLiteral("error updating preference[%1]: "), caught->first, caught->second);
        co_return false;
    }

private:
    template <class X>
    QString shown(const X& value) const {
        return sensitive() ? preference::redacted() : preference::text(value);
    }
    template <class X>
    void logUpdate(const X& form) const {
        preference::entryLogger().debug([&] {
            return QStringLiteral("updating preference [%1](%2) to [%3]")
                .arg(key(), preference::typeName<T>(), shown(form));
        });
    }
    void logError(const QString& prefix, const Failure& error, const QString& stack) const {
        // A secret's conversion errors may quote the secret.
        if (sensitive())
            preference::entryLogger().warning(prefix.arg(key()) + QStringLiteral("[redacted]"));
        else
            preference::entryLogger().warning(prefix.arg(key()) + error.toString(), error, stack);
    }

    std::shared_ptr<platform::KeyValueStore> m_preferences;
    Preference<T, S> m_preference;
};

}  // namespace quillon
