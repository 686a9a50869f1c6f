#pragma once

#include "core/preferences/preferences_migration_step.hpp"

#include <vector>

namespace quillon {

// Brings the stored settings to the current format version, one step per
// version, before any setting holder reads them.
class PreferencesMigration {
public:
    static constexpr qint64 currentVersion = 1;
    static inline const QString versionKey = QStringLiteral("preferences_version");

    explicit PreferencesMigration(std::shared_ptr<platform::KeyValueStore> preferences);
    ~PreferencesMigration();

    // Throws FailureException when a step or the version write fails; the
    // next run then starts again from the last stored version.
    QCoro::Task<> migrate();

private:
    qint64 storedVersion() const;

    std::shared_ptr<platform::KeyValueStore> m_preferences;
    // The step at index i migrates from version i to version i + 1.
    std::vector<std::unique_ptr<PreferencesMigrationStep>> m_steps;
};

}  // namespace quillon
