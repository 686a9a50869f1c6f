/*
 * Reads the stored format version and runs the steps from there in order, recording the new
 * version after each one. The version sits in the same store as the settings, so a later run can
 * pick up where an earlier one stopped. Steps are picked by index, so the list must hold one for
 * each version below the current one.
 */
#include "core/preferences/preferences_migration.hpp"

#include "core/preferences/preferences_version1_migration.hpp"

#include <QElapsedTimer>

namespace quillon {

namespace {
constexpr NamedLogger log{u"PreferencesMigration"};
}  // namespace

PreferencesMigration::PreferencesMigration(std::shared_ptr<platform::KeyValueStore> preferences)
    : m_preferences(std::move(preferences)) {
    m_steps.push_back(std::make_unique<PreferencesVersion1Migration>(m_preferences));
}

PreferencesMigration::~PreferencesMigration() = default;

qint64 PreferencesMigration::storedVersion() const {
    const auto stored = m_preferences->get(versionKey);
    // Settings from before versioning and a new, empty store both count as version 0 and go
    // through the first step.
    if (!stored) return 0;
    if (const auto* version = std::get_if<qint64>(&*stored)) {
        if (*version >= 0) return *version;
        log().warning(
            QStringLiteral("stored version [%1] is below 0, migrating from v0").arg(*version));
        return 0;
    }
    // Every step can run again, so starting over is safe.
    log().warning(QStringLiteral("stored version is a %1, migrating from v0")
                      .arg(platform::storedKindName(*stored)));
    return 0;
}

QCoro::Task<> PreferencesMigration::migrate() {
    const qint64 version = storedVersion();
    if (version == currentVersion) {
        log().debug(QStringLiteral("already using the latest version (v%1)").arg(version));
        co_return;
    }
    QElapsedTimer timer;
    timer.start();
    log().debug(QStringLiteral("migrating from v[%1] to v[%2]").arg(version).arg(currentVersion));
    // With version 0 stored, i = 0 runs the first step and then stores 1. A version above the
    // current one gives no pass at all, and the stored number stays as it is.
    for (qint64 i = version; i < currentVersion; ++i) {
        log().debug(QStringLiteral("step [%1](v%2)").arg(i).arg(i + 1));
        co_await m_steps[static_cast<std::size_t>(i)]->migrate();
        // Only after its step is done, so an interrupted step runs again.
        co_await storeOrThrow(*m_preferences, versionKey, i + 1);
    }
    log().debug(QStringLiteral("migration took [%1]ms").arg(timer.elapsed()));
}

}  // namespace quillon
