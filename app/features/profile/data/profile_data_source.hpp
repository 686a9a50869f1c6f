#pragma once

#include "core/db/profile_entries_companion.hpp"
#include "core/db/profile_entry.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"
#include "features/profile/model/profiles_sort.hpp"

#include <optional>
#include <vector>

namespace quillon {

// Every read and write of the stored profiles. At most one profile is
// active, and an inserted profile gets a name no other has; both rules are
// kept here, inside transactions.
class ProfileDataSource : public Holder {
public:
    using Holder::Holder;

    // Every profile: the active one first, then those within their traffic
    // allowance and not expired, then the rest; within each group by last
    // update in the direction of `sortMode`. Expiry is judged against the
    // time of this call. Delivered again after every committed change.
    virtual Stream<std::vector<ProfileEntry>> watchAll(ProfilesSort sort, SortMode sortMode) = 0;
    // The active profile or none; a value equal to the one before is not
    // delivered again.
    virtual Stream<std::optional<ProfileEntry>> watchActiveProfile() = 0;
    // The first profile whose address is exactly `url`.
    virtual Fallible<std::optional<ProfileEntry>> getByUrl(QString url) = 0;
    // The first profile whose name is exactly `name`.
    virtual Fallible<std::optional<ProfileEntry>> getByName(QString name) = 0;
    // Inserts a profile. When it is active, every other one is made
    // inactive; when its name is taken, digits are appended until it is not.
    virtual Fallible<void> insert(ProfileEntriesCompanion entry) = 0;
    // Sets the given fields of the profile `id`; when `active` is given as
    // true, every other profile is made inactive. A missing profile is not
    // an error.
    virtual FallibleFlow<void> edit(QString id, ProfileEntriesCompanion entry) = 0;
    // Deletes the profile `id`. When the caller says it was the active one
    // and no other is active, the first remaining profile becomes active.
    virtual Fallible<void> deleteById(QString id, bool active) = 0;
};

// The process's profile data source: a ProfileDao on the database, made on
// first use, unless the container was given another.
ProfileDataSource& profileDataSourceProvider(Container& container);

}  // namespace quillon
