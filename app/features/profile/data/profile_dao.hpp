/*
 * Declares a profile source whose reads and writes all go through one database reference. Watched
 * queries return streams, single lookups and writes return results that may carry a failure.
 */
#pragma once

#include "core/db/db.hpp"
#include "core/logger/logger.hpp"
#include "features/profile/data/profile_data_source.hpp"

namespace quillon {

// The profile data source over the `profile_entries` table of the database.
class ProfileDao : public ProfileDataSource, public InfraLogger {
public:
    // On the container's database.
    explicit ProfileDao(Container& container);
    // The database is held by reference and must outlive this object.
    ProfileDao(Container& container, Db& db);

    Stream<std::vector<ProfileEntry>> watchAll(ProfilesSort sort, SortMode sortMode) override;
    Stream<std::optional<ProfileEntry>> watchActiveProfile() override;
    Fallible<std::optional<ProfileEntry>> getByUrl(QString url) override;
    Fallible<std::optional<ProfileEntry>> getByName(QString name) override;
    // The stored name may differ from the given one, since a name already in use is extended.
    Fallible<void> insert(ProfileEntriesCompanion entry) override;
    FallibleFlow<void> edit(QString id, ProfileEntriesCompanion entry) override;
    Fallible<void> deleteById(QString id, bool active) override;

private:
    Db& m_db;
};

}  // namespace quillon
