#pragma once

#include "core/preferences/preferences_migration_step.hpp"

namespace quillon {

// From settings written before versioning to version 1: renames keys, moves
// the option settings to their current value names and drops unused keys.
class PreferencesVersion1Migration : public PreferencesMigrationStep {
public:
    using PreferencesMigrationStep::PreferencesMigrationStep;

    QCoro::Task<> migrate() override;

    static QString serviceMode(const QString& old);
    static QString ipv6Mode(const QString& old);
    static QString dnsDomainStrategy(const QString& old);

private:
    QCoro::Task<> rewrite(QString key, QString (*map)(const QString&));
    QCoro::Task<> rename(QString from, QString to, QString (*map)(const QString&));
};

}  // namespace quillon
