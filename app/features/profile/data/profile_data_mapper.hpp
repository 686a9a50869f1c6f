#pragma once

#include "core/db/profile_entries_companion.hpp"
#include "core/db/profile_entry.hpp"
#include "features/profile/model/profile_entity.hpp"

namespace quillon {

// Reads a row of `profile_entries` as a profile.
struct ProfileEntryMapper {
    // Throws on a remote row without an address, and on a user override or
    // headers text that is not a JSON object of the expected form.
    static ProfileEntity toEntity(const ProfileEntry& entry);
};

// Writes a profile as a change set of `profile_entries`.
struct ProfileEntityMapper {
    // Every column of the profile's kind.
    static ProfileEntriesCompanion toInsertEntry(const ProfileEntity& profile);
    // Never the identity, kind, active flag or address; the subscription
    // columns and interval of a remote profile are cleared when it has none.
    static ProfileEntriesCompanion toUpdateEntry(const ProfileEntity& profile);
};

}  // namespace quillon
